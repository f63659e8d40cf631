#pragma once
// The program's entry: command line, configuration, then the application.

#include <iosfwd>

// Exit status: 0 after a normal run, 2 after a bad command line, 1 after a
// fatal start-up failure.
int quorelMain(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;
