// A volume build in steps: its progress box over the view, and its cancel.
#include <ostream>

#include "app/events/event_codes.h"
#include "app/events/event_node.h"
#include "app/panels/progress_box.h"
#include "app/window/app_window.h"
#include "scan/store/image_storage.h"

namespace quorel {

void AppWindow::drawBuildProgress() {
  if (!ui_ || !session_ || !session_->building()) return;
  const float fraction = session_->storage().buildFraction();
  if (drawProgressBox(*ui_, width(), height(), "Building volume", fraction)) {
    queueEvent(makeNamedEvent(EVENT_BUTTON, kCancelBuildButton));
    redisplay();
  }
}

bool AppWindow::cancelVolumeBuild() {
  if (!session_ || !session_->cancelBuild()) return false;
  out_ << "volume build cancelled: the volume and the mesh stay as they were\n" << std::flush;
  failScanFinish("the volume build was cancelled");
  redisplay();
  return true;
}

}  // namespace quorel
