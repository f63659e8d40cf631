// quorel-tool compile IN OUT: a declaration-language file saved as an intern
// file (the previous OUT survives a failed save).

#include <CLI/CLI.hpp>
#include <memory>
#include <ostream>

#include "quorel/decl_parser.h"
#include "quorel/intern.h"
#include "quorel_tool/command.h"

namespace quorel {

namespace {

struct CompileOptions {
  std::string in, out;
};

CommandRun defineCompile(CLI::App& command) {
  auto o = std::make_shared<CompileOptions>();
  command.add_option("IN", o->in, "the declaration-language file")->required();
  command.add_option("OUT", o->out, "the intern file to write")->required();
  return [o](std::ostream& out, std::ostream&) {
    saveIntern(o->out, readDeclFile(o->in));
    out << o->in << " -> " << o->out << "\n";
    return 0;
  };
}

const ToolCommandRegistrar kCompile{{"compile", "compile IN OUT",
                                     "parse the declaration file IN and save its tree as the intern file OUT",
                                     defineCompile}};
}  // namespace

}  // namespace quorel
