#pragma once
// quorel-tool commands. Each one lives in its own file and registers itself
// with a static ToolCommandRegistrar:
//
//   const ToolCommandRegistrar kDump{{"dump", "dump FILE", "print every record of FILE", defineDump}};
//
// define declares the command's options (GNU long options; "-frames" is
// read as "--frames") and operands on its CLI11 app, bound to values it
// owns, and returns the run, which is called once the whole command line
// parsed. The run returns the exit status (0 on success); a thrown C string
// is printed on standard error with the command's name and gives 1, a thrown
// UsageError (tool_options.h) gives 2 like a command line CLI11 refused.

#include <functional>
#include <iosfwd>
#include <vector>

namespace CLI {
class App;
}

namespace quorel {

using CommandRun = std::function<int(std::ostream& out, std::ostream& err)>;

struct ToolCommand {
  const char* name;
  const char* usage;    // the command line, e.g. "dump FILE", named by usage errors
  const char* summary;  // one line on what it does
  CommandRun (*define)(CLI::App& command);
};

std::vector<ToolCommand>& toolCommands();

struct ToolCommandRegistrar {
  explicit ToolCommandRegistrar(const ToolCommand& command) { toolCommands().push_back(command); }
};

}  // namespace quorel
