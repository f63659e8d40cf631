// A volume build or a mesh pass in steps: its progress box over the view,
// and its cancel.
#include <ostream>
#include <string>
#include <string_view>

#include "app/events/event_codes.h"
#include "app/events/event_node.h"
#include "app/panels/progress_box.h"
#include "app/status/status_model.h"
#include "app/status/status_texts.h"
#include "app/window/scan_control.h"
#include "scan/pipeline/image_storage.h"

namespace quorel {

// Draws only while the session builds a volume or makes a mesh. When drawProgressBox answers true,
// a cancel button event is queued rather than acted on during the drawing pass, and a frame is
// asked for.
void ScanControl::drawBuildProgress(UiContext& ui, int32_t width, int32_t height) {
  if (!session_) return;
  const ImageStorage& storage = session_->storage();
  const bool building = session_->building();
  if (!building && !session_->makingMesh()) return;
  // A volume build takes precedence: its caption and fraction are shown even if a mesh pass is
  // also reported.
  const std::string_view caption = building ? kBuildingVolumeText : kMakingMeshText;
  const float fraction = building ? storage.buildFraction() : storage.meshFraction();
  if (drawProgressBox(ui, width, height, caption, fraction)) {
    // The cancel itself runs later, when onButton handles kCancelBuildButton through cancelScanJob
    // in an idle step.
    window_.queueEvent(makeNamedEvent(EVENT_BUTTON, kCancelBuildButton));
    window_.redisplay();
  }
}

// False without a session. Otherwise it is true only when cancelBuild reports that it cancelled
// something.
bool ScanControl::cancelVolumeBuild() {
  return session_ && reportCancelled(session_->cancelBuild(), "volume build", "the volume and the mesh stay as they were");
}

bool ScanControl::cancelMeshPass() {
  return session_ && reportCancelled(session_->cancelMesh(), "mesh pass", "the mesh stays as it was");
}

// Does nothing when nothing was cancelled. Otherwise it writes the line to out_, shows it on the
// status line, hands failScanFinish a reason and asks for a redraw.
bool ScanControl::reportCancelled(bool cancelled, std::string_view job, std::string_view kept) {
  if (!cancelled) return false;
  out_ << job << " cancelled: " << kept << "\n" << std::flush;
  status_.show(cancelledText(job, kept));
  failScanFinish("the " + std::string(job) + " was cancelled");
  window_.redisplay();
  return true;
}

}  // namespace quorel
