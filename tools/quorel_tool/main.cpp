// quorel-tool: runs single stages of quorel without the window.

#include <algorithm>
#include <cstring>
#include <iostream>

#include "quorel/atomic_file.h"
#include "quorel_tool/command.h"

using namespace quorel;

std::vector<ToolCommand>& quorel::toolCommands() {
  static std::vector<ToolCommand> commands;
  return commands;
}

namespace {
void printUsage(std::ostream& out) {
  auto commands = toolCommands();
  std::sort(commands.begin(), commands.end(),
            [](const ToolCommand& a, const ToolCommand& b) { return std::strcmp(a.name, b.name) < 0; });
  out << "usage: quorel-tool COMMAND [ARGS...]\n\n";
  for (const auto& c : commands) out << "  " << c.usage << "\n      " << c.summary << "\n";
}
}  // namespace

int main(int argc, char** argv) {
  removeTemporaryFilesOnSignal();
  if (argc < 2) {
    printUsage(std::cerr);
    return 2;
  }
  const std::string name = argv[1];
  if (name == "help" || name == "--help" || name == "-h") {
    printUsage(std::cout);
    return 0;
  }
  for (const auto& command : toolCommands()) {
    if (name != command.name) continue;
    const std::vector<std::string> args(argv + 2, argv + argc);
    try {
      return command.run(args, std::cout, std::cerr);
    } catch (const char* message) {
      std::cerr << "quorel-tool " << name << ": " << message << "\n";
      return 1;
    }
  }
  std::cerr << "quorel-tool: unknown command '" << name << "'\n\n";
  printUsage(std::cerr);
  return 2;
}
