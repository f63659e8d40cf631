#pragma once
// The option parser of the command line. Each getParam declares one option
// (a usage row), sets the variable to its default, and consumes the first
// "option value" pair from args. What is left in args, and the errors, make
// the command line bad.

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace quorel {

class CmdLine {
 public:
  // argv[0] is the program's name; the rest become args.
  CmdLine(int argc, const char* const* argv);

  void getParam(std::string_view option, std::string& variable, std::string_view comment,
                std::string_view defaultValue);
  // The value is read like a C "%d" scan; one that does not begin with a
  // number leaves the default. A number outside the int32 range is an error.
  void getParam(std::string_view option, int32_t& variable, std::string_view comment, int32_t defaultValue);

  bool good() const { return args.empty() && errors.empty(); }
  // "Parse Error", the unknown words, the errors and the usage table.
  void printUsage(std::ostream& out) const;

  std::vector<std::string> args;
  std::string programName;
  std::vector<std::string> usage;
  std::vector<std::string> errors;

 private:
  void addUsageRow(std::string_view option, std::string_view type, std::string_view comment,
                   std::string_view defaultValue);
  // The value word after the first occurrence of `option`, removing both
  // from args; false when the option is absent or has no value.
  bool takeValue(std::string_view option, std::string& value);
};

}  // namespace quorel
