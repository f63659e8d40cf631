#pragma once
// quorel-tool subcommands. Each one lives in its own file and registers
// itself with a static ToolCommandRegistrar:
//
//   const ToolCommandRegistrar kDump{{"dump", "dump FILE", "print every record of FILE", runDump}};
//
// run gets the words after the subcommand's name and returns the exit status
// (0 on success); a thrown C string is printed on standard error and gives 1.

#include <iosfwd>
#include <string>
#include <vector>

namespace quorel {

struct ToolCommand {
  const char* name;
  const char* usage;    // the command line, e.g. "dump FILE"
  const char* summary;  // one line on what it does
  int (*run)(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
};

std::vector<ToolCommand>& toolCommands();

struct ToolCommandRegistrar {
  explicit ToolCommandRegistrar(const ToolCommand& command) { toolCommands().push_back(command); }
};

}  // namespace quorel
