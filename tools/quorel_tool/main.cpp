// quorel-tool: runs single stages of quorel without the window.

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstring>
#include <iostream>
#include <map>

#include "quorel/atomic_file.h"
#include "quorel_tool/command.h"
#include "quorel_tool/tool_options.h"

using namespace quorel;

// A function-local static, so the list exists on first use whatever order the files' static
// objects are built in. run copies and sorts it, so the order in which entries arrive does not
// matter.
std::vector<ToolCommand>& quorel::toolCommands() {
  static std::vector<ToolCommand> commands;
  return commands;
}

namespace {

// Exit status for a command line that cannot be read. It is kept apart from 1, which run returns
// when a command's own work fails.
constexpr int kUsageStatus = 2;

// Each command's long options were spelt with one dash before ("synth
// -frames 36"): such a word is read as the long option when the command has
// it. The words an option takes as its values stay as they are.
std::vector<std::string> withLongSpellings(const CLI::App& command, std::vector<std::string> words) {
  // Example: {"-frames", "36"} becomes {"--frames", "36"}. Then "--frames" has no '=', so i skips
  // its one expected value word, and a value such as "-5" is never rewritten as an option.
  for (std::size_t i = 0; i < words.size(); ++i) {
    std::string& word = words[i];
    // Everything after "--" is an operand, so nothing past it is rewritten.
    if (word == "--") break;
    // The name stops at '=', so "-frames=36" also becomes "--frames=36". Such a word carries its
    // value, and no following word is skipped for it.
    const std::string name = word.substr(0, word.find('='));
    // A length above 2 leaves single-letter short options such as "-h" and a bare "-" alone.
    if (name.size() > 2 && name[0] == '-' && name[1] != '-' && command.get_option_no_throw("-" + name) != nullptr)
      word.insert(0, "-");
    // std::max guards against a negative expected minimum, which would move i backwards.
    if (word.starts_with("--") && word.find('=') == std::string::npos)
      if (const CLI::Option* option = command.get_option_no_throw(word))
        i += static_cast<std::size_t>(std::max(option->get_items_expected_min(), 0));
  }
  return words;
}

// Without a command the message points to the list from --help. With one, the message ends with
// that command's usage line.
void printUsageError(std::ostream& err, const ToolCommand* command, const std::string& message) {
  if (command == nullptr) {
    err << "quorel-tool: " << message << " (quorel-tool --help lists the commands)\n";
    return;
  }
  err << "quorel-tool " << command->name << ": " << message << "; usage: quorel-tool " << command->usage << "\n";
}

// Returns the command's own status, 0 after help, kUsageStatus for any unreadable command line,
// and 1 when a command throws a message string.
int run(const std::vector<std::string>& words, std::ostream& out, std::ostream& err) {
  CLI::App tool("quorel-tool: runs single stages of quorel without the window", "quorel-tool");
  tool.require_subcommand(1, 1);
  // A copy, so sorting by name orders the help listing without touching the shared list. The
  // pointers stored in runs point into this copy, which is not changed again.
  auto commands = toolCommands();
  std::sort(commands.begin(), commands.end(),
            [](const ToolCommand& a, const ToolCommand& b) { return std::strcmp(a.name, b.name) < 0; });
  std::map<std::string, std::pair<const ToolCommand*, CommandRun>> runs;
  for (const ToolCommand& command : commands) {
    CLI::App* app = tool.add_subcommand(command.name, command.summary);
    // define is called once per command, binding its options to the state of the closure it
    // returns.
    runs[command.name] = {&command, command.define(*app)};
  }
  // The first word names the command; "help" is --help.
  std::vector<std::string> args = words;
  const ToolCommand* chosen = nullptr;
  // "help mesh" becomes "--help mesh", which leads to the tool's help through CallForHelp.
  if (!args.empty() && args[0] == "help") args[0] = "--help";
  // The command name is looked up before parsing, so an unknown name gets its own message, and
  // chosen is known for later errors.
  if (!args.empty() && !args[0].starts_with("-")) {
    const auto found = runs.find(args[0]);
    if (found == runs.end()) {
      printUsageError(err, nullptr, "unknown command '" + args[0] + "'");
      return kUsageStatus;
    }
    chosen = found->second.first;
    std::vector<std::string> rest(args.begin() + 1, args.end());
    // Only the words after the name are rewritten, against that command's options. The count does
    // not change, so the copy writes back in place.
    rest = withLongSpellings(*tool.get_subcommand(args[0]), rest);
    std::copy(rest.begin(), rest.end(), args.begin() + 1);
  }
  try {
    std::vector<std::string> reversed(args.rbegin(), args.rend());  // CLI11 takes the words last first
    tool.parse(reversed);
    // Sets chosen again for the case where the first word was an option and no command was found
    // before parsing.
    const auto& [command, commandRun] = runs.at(tool.get_subcommands().front()->get_name());
    chosen = command;
    return commandRun(out, err);
  } catch (const CLI::CallForHelp&) {
    out << (chosen != nullptr ? tool.get_subcommand(chosen->name)->help("quorel-tool") : tool.help());
    return 0;
  } catch (const CLI::RequiredError& error) {
    // Without a chosen command, the only required item missing is the subcommand that
    // require_subcommand(1, 1) demands.
    printUsageError(err, chosen, chosen != nullptr ? error.what() : "a command is required");
    return kUsageStatus;
  } catch (const CLI::ParseError& error) {
    printUsageError(err, chosen, error.what());
    return kUsageStatus;
  } catch (const UsageError& error) {
    printUsageError(err, chosen, error.message);
    return kUsageStatus;
  } catch (const char* message) {
    err << "quorel-tool " << chosen->name << ": " << message << "\n";
    return 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Set up before any command runs, so a signal during a long write is handled from the start.
  removeTemporaryFilesOnSignal();
  return run(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
