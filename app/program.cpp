#include "app/program.h"

#include <ostream>

#include "app/app_settings.h"
#include "app/config_loader.h"
#include "quorel/handles.h"

namespace {
// Publishes the registry for the lifetime of the run; modules loaded later
// share it through set_handles.
class PublishedHandles {
 public:
  PublishedHandles() { set_handles(&table_); }
  ~PublishedHandles() { set_handles(nullptr); }
  PublishedHandles(const PublishedHandles&) = delete;
  PublishedHandles& operator=(const PublishedHandles&) = delete;

 private:
  HandleTable table_;
};
}  // namespace

int quorelMain(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  if (!parseCommandLine(argc, argv, err)) return kExitUsage;
  try {
    loadConfiguration(appSettings().configPath, err);
    const PublishedHandles handles;
    // The application window runs here once it exists.
  } catch (const char* message) {
    out << "\n catch \n" << message << std::flush;
    return kExitFailure;
  }
  return kExitOk;
}
