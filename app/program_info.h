#pragma once
// "--help", "-h" and "--version": answered before the option parser of the
// command line runs, which would call them unknown words. Only a word that
// stands where an option may stand counts: "-c -h" still names the
// configuration file "-h".

#include <iosfwd>

namespace quorel {

enum class ProgramInfo { none, help, version };

// What the command line asks for: the first of the three words found.
ProgramInfo programInfoAsked(int argc, const char* const* argv);

// The help: what the program does, its options with their defaults, and
// what -v shows.
void printProgramHelp(std::ostream& out);
// "quorel " and the version.
void printProgramVersion(std::ostream& out);

}  // namespace quorel
