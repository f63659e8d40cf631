// The status line of the scan: the stream's frames, the camera's start, the
// end of each stage with its result or why there is none.
#include <string>
#include <utility>

#include "app/cell_size_setting.h"
#include "app/status/model_size.h"
#include "app/status/status_model.h"
#include "app/status/status_texts.h"
#include "app/window/scan_control.h"
#include "app/window/window_view.h"
#include "mesh/view/mesh_view.h"
#include "quorel/settings.h"
#include "scan/capture/video_input.h"
#include "scan/pipeline/image_storage.h"

namespace quorel {

void ScanControl::showStreamStatus() {
  const StreamCount& count = session_->storage().intake().count();
  status_.show(streamName_.empty() ? cameraText(count) : readingText(streamName_, count));
}

void ScanControl::showCaptureStatus() {
  const FrameIntake& intake = session_->storage().intake();
  if (intake.capturing()) return showStreamStatus();
  status_.showError(noCameraText(VideoSource::fromEnvironment().device, intake.sourceProblem()));
}

void ScanControl::showStageStatus(ScanStage stage, bool done) {
  const bool framesStored = session_ && session_->storage().storedFrames() > 0;
  switch (stage) {
    case ScanStage::Stream:
      break;
    case ScanStage::Volume:
      // Not built with frames stored: a stream still runs, and its line
      // stays. A failure already shown (a file that stored nothing) says
      // more than that there is nothing to build, and so does the count of
      // a stream that ended without a usable frame (a camera that never saw
      // the board).
      if (done) status_.show(kMakingMeshText);
      else if (!framesStored && !status_.isError()) status_.showError(nothingBuiltText());
      break;
    case ScanStage::Mesh:
      if (done && view_.meshView()) status_.show(shownModelText(meshText(triangleCount(view_.meshView()->root))));
      else if (!done) status_.showError(framesStored ? kNoSurfaceText : kNothingToMeshText);
      break;
  }
}

std::string ScanControl::shownModelText(std::string line) const {
  const MeshView* meshView = view_.meshView();
  return meshView ? withModelSize(std::move(line), meshView->root, configuredModelUnits(getRoot()).cellMillimetres) : line;
}

std::string ScanControl::nothingBuiltText() const {
  const StreamCount* count = session_ ? &session_->storage().intake().count() : nullptr;
  return count != nullptr && count->frames > 0 ? noFrameUsedText(*count) : std::string(kNothingToBuildText);
}

}  // namespace quorel
