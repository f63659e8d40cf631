#pragma once
// The program's entry: command line, configuration, then the application.

#include <functional>
#include <iosfwd>

namespace quorel {

// What runs once the command line and the configuration are in place, with
// the handle registry published: the window in the program, something
// smaller in tests. It returns when the application ends.
using ApplicationRun = std::function<void(std::ostream& out)>;

// Exit status: 0 after a normal run and after --help, -h or --version
// (printed on `out`, nothing else runs), 2 after a bad command line, 1
// after a fatal start-up failure (a message thrown by `run` as a C string
// or a std::exception, written to `out` as "\n catch \n" and the message).
int quorelMain(int argc, const char* const* argv, std::ostream& out, std::ostream& err, const ApplicationRun& run);

// The window (AppWindow::run): returns after "quit", the Q key or the
// closing of the window; raises when the window cannot open.
void runWindow(std::ostream& out);

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

}  // namespace quorel
