// The scan control's life with the window: the session made and released
// with the GL context, the scripted scan's target and outcome, and Stop.
#include "app/window/scan_control.h"

#include <cstdlib>

#include "quorel/atomic_file.h"
#include "quorel/error.h"
#include "quorel/settings.h"

namespace quorel {

ScanControl::ScanControl(ScanWindow& window, WindowView& view, StatusModel& status, std::ostream& out)
    : window_(window), view_(view), status_(status), out_(out), listener_(window, *this) {
  if (const char* path = std::getenv("QUOREL_FINISH_SCAN"); path != nullptr && *path != '\0') finishScanPath_ = path;
}

ScanControl::~ScanControl() = default;

void ScanControl::open() {
  session_ = std::make_unique<ScanSession>(listener_, settingsReader_.read(getRoot()));
  session_->buildInSteps(BuildPacing{});  // the window answers during a build
}

void ScanControl::close() { session_.reset(); }

void ScanControl::checkFinishTarget() const {
  if (finishScanPath_.empty()) return;
  try {
    checkSaveTarget(finishScanPath_);
  } catch (const char* message) {
    raiseError("QUOREL_FINISH_SCAN: %s", message);
  }
}

void ScanControl::raiseFinishFailure() const {
  if (!finishFailure_.empty()) raiseError("QUOREL_FINISH_SCAN: %s", finishFailure_.c_str());
}

void ScanControl::stop() {
  if (!cancelScanJob() && sourceRunning()) stop_ = true;
}

}  // namespace quorel
