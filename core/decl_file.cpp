#include "quorel/decl_parser.h"
#include "quorel/error.h"

pnt readDeclFile(const std::string& path) {
  DeclParser parser(path);
  pnt tree;
  parser.parse(tree);
  if (!parser.inputOpen()) raiseError("%s: cannot be read", path.c_str());
  if (!parser.complete()) raiseError("%s: error at line %d", path.c_str(), parser.line());
  return tree;
}
