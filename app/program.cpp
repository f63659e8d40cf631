#include "app/program.h"

#include <ostream>

#include "app/app_settings.h"

int quorelMain(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  if (!parseCommandLine(argc, argv, err)) return kExitUsage;
  try {
    // The configuration, the handle registry and the window join here.
  } catch (const char* message) {
    out << "\n catch \n" << message << std::flush;
    return kExitFailure;
  }
  return kExitOk;
}
