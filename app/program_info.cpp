/*
 * Scans the raw arguments for the help and version words before the option parser runs, and prints
 * the help and version texts. Each option's value word is skipped, so a value is never taken for
 * one of these words.
 */
#include "app/program_info.h"

#include <ostream>
#include <string_view>

#include "app/app_settings.h"

namespace quorel {

namespace {
// Every option of the command line takes one value.
constexpr std::string_view kValueOptions[] = {"-c", "-o", "-in", "-v", "-b"};

// A plain scan of the short table; the word must match an option exactly.
bool takesValue(std::string_view word) {
  for (const std::string_view option : kValueOptions)
    if (word == option) return true;
  return false;
}
}  // namespace

ProgramInfo programInfoAsked(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    if (word == "--help" || word == "-h") return ProgramInfo::help;
    if (word == "--version") return ProgramInfo::version;
    // Worked: for "quorel -v 3 --version", i = 1 is "-v", so i becomes 2 and the loop's ++ moves
    // to 3, where "--version" is found.
    if (takesValue(word)) ++i;
  }
  return ProgramInfo::none;
}

void printProgramHelp(std::ostream& out) {
  out << "quorel: a 3D scanner with a web camera and a printed checkerboard page\n\n"
         "Usage: quorel [-c CONFIG] [-o OUT] [-in FILE] [-v LEVEL] [-b PIXELS]\n\n"
         "  -in FILE loads a saved scan (.ns), which is scanned to a textured mesh, or a mesh file;\n"
         "  without it the window opens empty: \"Start Capture\" scans from the camera.\n"
         "  -v above 0 prints the diagnostics of every stage; above 5 every event too.\n\n";
  // The option rows come from commandLineOptionRows, so the help lists exactly the rows that
  // function gives, each indented two spaces.
  for (const std::string& row : commandLineOptionRows()) out << "  " << row << "\n";
  out << "\n  --help, -h           this help\n  --version            the version\n";
}

void printProgramVersion(std::ostream& out) { out << "quorel " << QUOREL_VERSION << "\n"; }

}  // namespace quorel
