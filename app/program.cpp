/*
 * Turns one start of the program into an exit status: the info words are answered first, then the
 * command line is parsed, then loading the configuration, publishing the handle registry and the
 * application run all happen inside reportFailure.
 */
#include "app/program.h"

#include <ostream>

#include "app/app_settings.h"
#include "app/config_loader.h"
#include "app/program_info.h"
#include "app/events/event_loop.h"
#include "app/window/app_window.h"
#include "quorel/handles.h"

namespace quorel {

namespace {
// Publishes the registry for the lifetime of the run; modules loaded later
// share it through set_handles.
class PublishedHandles {
 public:
  // The registry is published for exactly the lifetime of this object, and the destructor sets it
  // back to null.
  PublishedHandles() { set_handles(&table_); }
  ~PublishedHandles() { set_handles(nullptr); }
  PublishedHandles(const PublishedHandles&) = delete;
  PublishedHandles& operator=(const PublishedHandles&) = delete;

 private:
  HandleTable table_;
};
}  // namespace

void runWindow(std::ostream& out) {
  AppWindow window(out);
  window.run();
}

int quorelMain(int argc, const char* const* argv, std::ostream& out, std::ostream& err, const ApplicationRun& run) {
  switch (programInfoAsked(argc, argv)) {
    case ProgramInfo::help: printProgramHelp(out); return kExitOk;
    case ProgramInfo::version: printProgramVersion(out); return kExitOk;
    case ProgramInfo::none: break;
  }
  if (!parseCommandLine(argc, argv, err)) return kExitUsage;
  const bool ran = reportFailure(out, [&] {
    loadConfiguration(appSettings().configPath, err);
    // Built only after the configuration loads and destroyed when run returns or throws, so the
    // registry is never left published once the lambda is left.
    const PublishedHandles handles;
    run(out);
  });
  // A false answer from reportFailure gives status 1.
  return ran ? kExitOk : kExitFailure;
}

}  // namespace quorel
