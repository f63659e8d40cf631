#include "app/program.h"

#include <ostream>

#include "app/app_settings.h"
#include "app/config_loader.h"

int quorelMain(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  if (!parseCommandLine(argc, argv, err)) return kExitUsage;
  loadConfiguration(appSettings().configPath, err);
  try {
    // The handle registry and the window join here.
  } catch (const char* message) {
    out << "\n catch \n" << message << std::flush;
    return kExitFailure;
  }
  return kExitOk;
}
