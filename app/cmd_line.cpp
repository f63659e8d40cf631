/*
 * Parses options by search and removal. Each getParam records a padded usage row, writes the
 * default, then pulls its option and value out of args, so any words left afterwards are unknown.
 * Integer values use a "%d"-like parse, and problems collect in errors for printUsage.
 */
#include "app/cmd_line.h"

#include <algorithm>
#include <charconv>
#include <cctype>
#include <iomanip>
#include <ostream>

namespace quorel {

namespace {
constexpr int kColumn = 20;

// Pads to 20 columns but never cuts, so a field longer than 20 characters pushes the following
// columns right.
std::string padded(std::string_view text) {
  std::string out(text);
  if (out.size() < kColumn) out.resize(kColumn, ' ');
  return out;
}

enum class IntParse { ok, notNumber, outOfRange };

// Like "%d": leading blanks, an optional sign, then digits; what follows
// the digits is ignored.
IntParse parseInt(const std::string& text, int32_t& out) {
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  const char* first = text.data() + i;
  const char* last = text.data() + text.size();
  // from_chars accepts a leading minus but not a plus, so the plus is skipped here and "+-5" is
  // refused.
  if (first != last && *first == '+') {
    ++first;
    if (first != last && *first == '-') return IntParse::notNumber;
  }
  int32_t value = 0;
  const auto [end, ec] = std::from_chars(first, last, value);
  if (ec == std::errc::invalid_argument) return IntParse::notNumber;
  if (ec == std::errc::result_out_of_range) return IntParse::outOfRange;
  out = value;
  // Example: " +42abc" skips the blank and the plus, reads 42 and ignores "abc". out keeps its old
  // value on a non-number or an overflow.
  return end == first ? IntParse::notNumber : IntParse::ok;
}
}  // namespace

CmdLine::CmdLine(int argc, const char* const* argv) {
  if (argc > 0 && argv[0] != nullptr) programName = argv[0];
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
}

void CmdLine::addUsageRow(std::string_view option, std::string_view type, std::string_view comment,
                          std::string_view defaultValue) {
  usage.push_back(padded(option) + padded(type) + padded(comment) + padded(defaultValue));
}

bool CmdLine::takeValue(std::string_view option, std::string& value) {
  // Only the first occurrence is taken; a repeated option stays in args and so makes the command
  // line bad.
  const auto it = std::find(args.begin(), args.end(), option);
  if (it == args.end()) return false;
  if (it + 1 == args.end()) {
    errors.insert(errors.end(), {"\nUncomplete parm error:", std::string(option), "\n"});
    // The dangling option is removed so it is reported once, as incomplete, and not also as
    // unknown.
    args.erase(it);
    return false;
  }
  value = *(it + 1);
  args.erase(it, it + 2);
  return true;
}

void CmdLine::getParam(std::string_view option, std::string& variable, std::string_view comment,
                       std::string_view defaultValue) {
  addUsageRow(option, "string", comment, defaultValue);
  variable = defaultValue;
  takeValue(option, variable);
}

void CmdLine::getParam(std::string_view option, int32_t& variable, std::string_view comment, int32_t defaultValue) {
  addUsageRow(option, "int", comment, std::to_string(defaultValue));
  variable = defaultValue;
  std::string text;
  if (!takeValue(option, text)) return;
  // A value that is not a number keeps the default silently; only an overflow is recorded as an
  // error, and the default stays then too.
  if (parseInt(text, variable) == IntParse::outOfRange) {
    errors.insert(errors.end(), {"\nValue out of range:", std::string(option), text, "\n"});
  }
}

void CmdLine::printUsage(std::ostream& out) const {
  out << "\n" << "Parse Error" << "\n";
  if (!args.empty()) {
    out << "Unknow Parametr(s) : ";
    for (const auto& a : args) out << a << " ";
    out << "\n";
  }
  if (!errors.empty()) {
    for (const auto& e : errors) out << e << " ";
    out << "\n";
  }
  out << "\nUsage : " << programName << "\n";
  out << padded("Option String") << padded("Type Of Argument") << padded("Comment") << padded("Default Value")
      << "\n\n";
  for (const auto& row : usage) out << row << " \n";
}

}  // namespace quorel
