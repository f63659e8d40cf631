/*
 * Parses a declaration file into a tree, and raises with the path when the input could not be
 * opened, when parsing failed (with its line), or when an array was skipped.
 */
#include "quorel/decl_parser.h"
#include "quorel/error.h"

namespace quorel {

pnt readDeclFile(const std::string& path) {
  DeclParser parser(path);
  pnt tree;
  parser.parse(tree);
  if (!parser.inputOpen()) raiseError("%s: %s", path.c_str(), parser.inputProblem().c_str());
  if (!parser.complete()) {
    raiseError("%s: error at line %d: %s", path.c_str(), parser.line(), parser.failure().c_str());
  }
  if (!parser.skippedArray().empty()) raiseError("%s: %s", path.c_str(), parser.skippedArray().c_str());
  return tree;
}

}  // namespace quorel
