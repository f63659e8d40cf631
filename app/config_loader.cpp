#include "app/config_loader.h"

#include <filesystem>
#include <ostream>
#include <string>

#include "app/builtin_config.h"
#include "quorel/decl_parser.h"
#include "quorel/settings.h"

namespace quorel {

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
  const bool hasMenu = tree.has("menu") && tree.child("menu").type() == tNameSpaceArray;
  if (!parser.complete()) {
    // A tree with its menu is used as far as it was read, so the blocks the
    // user wrote before the error are kept; the line tells what was lost.
    const std::string where = "has an error at line " + std::to_string(parser.line());
    if (!hasMenu) return fallBack(err, path, where);
    err << "config: " << path << " " << where << "; using what was read before it\n";
    return tree;
  }
  if (!hasMenu) return fallBack(err, path, "has no \"menu\" list");
  return tree;
}

void loadConfiguration(const std::string& path, std::ostream& err) {
  getRoot() = readConfiguration(path, err);
  if (getDebugLevel() != 0) getRoot().dump("config::");
}

}  // namespace quorel
