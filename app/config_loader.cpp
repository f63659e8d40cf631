#include "app/config_loader.h"

#include <filesystem>
#include <ostream>
#include <string>

#include "app/builtin_config.h"
#include "quorel/decl_parser.h"
#include "quorel/settings.h"

namespace {
pnt fallBack(std::ostream& err, const std::string& path, const std::string& reason) {
  err << "config: " << path << " " << reason << "; using the built-in configuration\n";
  return builtinConfig();
}
}  // namespace

pnt readConfiguration(const std::string& path, std::ostream& err) {
  DeclParser parser(path);
  pnt tree;
  parser.parse(tree);
  if (!parser.inputOpen()) {
    // A missing file is the usual case: the reader's "End of file" says enough.
    if (!std::filesystem::exists(path)) return builtinConfig();
    return fallBack(err, path, parser.inputProblem());
  }
  // A partial tree is never used: what follows the error may be just what
  // the user meant to change.
  if (!parser.complete()) return fallBack(err, path, "has an error at line " + std::to_string(parser.line()));
  if (!tree.has("menu") || tree.child("menu").type() != tNameSpaceArray)
    return fallBack(err, path, "has no \"menu\" list");
  return tree;
}

void loadConfiguration(const std::string& path, std::ostream& err) {
  getRoot() = readConfiguration(path, err);
  if (getDebugLevel() != 0) getRoot().dump("config::");
}
