// What the window tells the user beside the scene: the status line with
// the scan's stage, results and failures, the start screen while nothing
// is loaded, and the coverage ring of the angle bins while frames stream.
#include <filesystem>
#include <string>
#include <system_error>

#include "app/dialog/file_actions.h"
#include "app/status/coverage_ring.h"
#include "app/status/status_overlay.h"
#include "app/status/status_texts.h"
#include "app/window/app_window.h"
#include "mesh/view/mesh_view.h"
#include "scan/capture/video_input.h"
#include "scan/pipeline/image_storage.h"

namespace quorel {

namespace {

// The file a save action wrote for the chosen `path` (the suffix rules of
// file_actions.h); "" for an action that saves nothing.
std::string writtenPath(int32_t action, const std::string& path) {
  switch (action) {
    case kActionSaveMesh3ds: return meshSavePath(path);
    case kActionSaveResult:
    case kActionSaveRaw: return path;
    case kActionWriteCheckerboard: return checkerboardSavePath(path);
    default: return {};
  }
}

// The bin the camera of the stream's last posed frame looks from; -1
// before one.
int32_t lastCameraBin(const ImageStorage& storage) {
  const FrameIntake& intake = storage.intake();
  if (intake.count().posed == 0 || !poseIsFinite(intake.lastPose()) || !storage.cube().valid()) return -1;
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
  const ImageStorage& storage = session_->storage();
  if (!storage.intake().capturing() && !storage.intake().readingFile()) return;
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
      if (done && meshView_) status_.show(meshText(triangleCount(meshView_->root)));
      else if (!done) status_.showError(framesStored ? kNoSurfaceText : kNothingToMeshText);
      break;
  }
}

std::string AppWindow::nothingBuiltText() const {
  const StreamCount* count = session_ ? &session_->storage().intake().count() : nullptr;
  return count != nullptr && count->frames > 0 ? noFrameUsedText(*count) : std::string(kNothingToBuildText);
}

void AppWindow::showSavedStatus(int32_t action, const std::string& path) {
  const std::string written = writtenPath(action, path);
  if (written.empty()) return;
  std::error_code error;
  const auto bytes = std::filesystem::file_size(written, error);
  if (!error) status_.show(savedText(written, static_cast<int64_t>(bytes)));
}

}  // namespace quorel
