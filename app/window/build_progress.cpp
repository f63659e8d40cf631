// A volume build or a mesh pass in steps: its progress box over the view,
// and its cancel.
#include <ostream>
#include <string>
#include <string_view>

#include "app/events/event_codes.h"
#include "app/events/event_node.h"
#include "app/panels/progress_box.h"
#include "app/status/status_texts.h"
#include "app/window/app_window.h"
#include "scan/pipeline/image_storage.h"

namespace quorel {

void AppWindow::drawBuildProgress() {
  if (!ui_ || !session_) return;
  const ImageStorage& storage = session_->storage();
  const bool building = session_->building();
  if (!building && !session_->makingMesh()) return;
  const std::string_view caption = building ? kBuildingVolumeText : kMakingMeshText;
  const float fraction = building ? storage.buildFraction() : storage.meshFraction();
  if (drawProgressBox(*ui_, width(), height(), caption, fraction)) {
    queueEvent(makeNamedEvent(EVENT_BUTTON, kCancelBuildButton));
    redisplay();
  }
}

bool AppWindow::cancelVolumeBuild() {
  return session_ && reportCancelled(session_->cancelBuild(), "volume build", "the volume and the mesh stay as they were");
}

bool AppWindow::cancelMeshPass() {
  return session_ && reportCancelled(session_->cancelMesh(), "mesh pass", "the mesh stays as it was");
}

bool AppWindow::reportCancelled(bool cancelled, std::string_view job, std::string_view kept) {
  if (!cancelled) return false;
  out_ << job << " cancelled: " << kept << "\n" << std::flush;
  status_.show(cancelledText(job, kept));
  failScanFinish("the " + std::string(job) + " was cancelled");
  redisplay();
  return true;
}

}  // namespace quorel
