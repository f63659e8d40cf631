// What the window tells the user beside the scene: the status line with
// the scan's stage, results and failures, the start screen while nothing
// is loaded, the coverage ring of the angle bins of the last stream and the
// live preview.
#include <optional>
#include <string>
#include <utility>

#include "app/cell_size_setting.h"
#include "app/page/page_files.h"
#include "app/status/coverage_ring.h"
#include "app/status/model_size.h"
#include "app/status/status_overlay.h"
#include "app/status/status_texts.h"
#include "app/window/app_window.h"
#include "mesh/view/mesh_view.h"
#include "quorel/settings.h"
#include "scan/capture/video_input.h"
#include "scan/pipeline/image_storage.h"

namespace quorel {

namespace {

// The bin the camera of the stream's last posed frame looks from; -1
// before one and once the stream has ended.
int32_t lastCameraBin(const ImageStorage& storage) {
  const FrameIntake& intake = storage.intake();
  if (!intake.streaming() || intake.count().posed == 0 || !poseIsFinite(intake.lastPose()) || !storage.cube().valid()) return -1;
  const StreamShape& shape = intake.shape();
  const PoseMatrix m = cubeFrameMatrix(shape.width, shape.height, intake.lastPose(), storage.cube());
  const std::optional<CameraBin> bin = cameraBin(m.modelView());
  return bin ? bin->bin : -1;
}

}  // namespace

bool AppWindow::nothingLoaded() const {
  if (meshView_ && triangleCount(meshView_->root) > 0) return false;
  if (!session_) return true;
  const ImageStorage& storage = session_->storage();
  return storage.storedFrames() == 0 && storage.intake().count().frames == 0;
}

void AppWindow::drawViewGuides() {
  if (helpShown_) return;  // the help text fills the window
  if (nothingLoaded()) return drawStartScreen(width(), height());
  if (!session_) return;
  const Imath::Quatf& home = homeRotation_;
  const float homeRotation[4] = {home.v.x, home.v.y, home.v.z, home.r};
  previewPane_.draw(session_->storage(), previewVisible(), view_, homeRotation);
  // The ring stays once the stream has ended, through the build and with
  // the mesh, until the next stream empties the bins: the sides no frame
  // came from are where the next scan should look.
  const ImageStorage& storage = session_->storage();
  if (storage.intake().count().frames == 0 && storage.storedFrames() == 0) return;
  if (const std::optional<RingPlacement> ring = ringPlacement(width(), height(), kStatusStripHeight))
    drawCoverageRing(coverageOf(storage.intake().bins(), lastCameraBin(storage)), *ring, width(), height());
}

void AppWindow::drawStatusLine() { drawStatusStrip(status_, width(), height()); }

void AppWindow::showStreamStatus() {
  const StreamCount& count = session_->storage().intake().count();
  status_.show(streamName_.empty() ? cameraText(count) : readingText(streamName_, count));
}

void AppWindow::showCaptureStatus() {
  const FrameIntake& intake = session_->storage().intake();
  if (intake.capturing()) return showStreamStatus();
  status_.showError(noCameraText(VideoSource::fromEnvironment().device, intake.sourceProblem()));
}

void AppWindow::showStageStatus(ScanStage stage, bool done) {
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
      if (done && meshView_) status_.show(shownModelText(meshText(triangleCount(meshView_->root))));
      else if (!done) status_.showError(framesStored ? kNoSurfaceText : kNothingToMeshText);
      break;
  }
}

std::string AppWindow::shownModelText(std::string line) const {
  return meshView_ ? withModelSize(std::move(line), meshView_->root, configuredModelUnits(getRoot()).cellMillimetres) : line;
}

std::string AppWindow::nothingBuiltText() const {
  const StreamCount* count = session_ ? &session_->storage().intake().count() : nullptr;
  return count != nullptr && count->frames > 0 ? noFrameUsedText(*count) : std::string(kNothingToBuildText);
}

}  // namespace quorel
