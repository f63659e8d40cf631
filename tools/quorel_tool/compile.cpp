// quorel-tool compile IN OUT: a declaration-language file saved as an intern
// file (the previous OUT survives a failed save).

#include <ostream>

#include "quorel/decl_parser.h"
#include "quorel/intern.h"
#include "quorel_tool/command.h"

namespace quorel {

namespace {
int runCompile(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() != 2) {
    err << "usage: quorel-tool compile IN OUT\n";
    return 2;
  }
  saveIntern(args[1], readDeclFile(args[0]));
  out << args[0] << " -> " << args[1] << "\n";
  return 0;
}

const ToolCommandRegistrar kCompile{{"compile", "compile IN OUT",
                                     "parse the declaration file IN and save its tree as the intern file OUT",
                                     runCompile}};
}  // namespace

}  // namespace quorel
