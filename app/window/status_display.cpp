// What the window tells the user beside the scene: the status line (its
// texts of the scan's stages come from scan_status.cpp), the start screen
// while nothing is loaded, the coverage ring of the angle bins of the last
// stream and the live preview.
#include <optional>
#include <string>
#include <utility>

#include "app/page/page_files.h"
#include "app/status/coverage_ring.h"
#include "app/status/status_overlay.h"
#include "app/status/status_texts.h"
#include "app/window/app_window.h"
#include "mesh/view/mesh_view.h"
#include "quorel/settings.h"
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
  if (meshView() && triangleCount(meshView()->root) > 0) return false;
  if (!session()) return true;
  const ImageStorage& storage = session()->storage();
  return storage.storedFrames() == 0 && storage.intake().count().frames == 0;
}

void AppWindow::drawViewGuides() {
  if (helpShown()) return;  // the help text fills the window
  if (nothingLoaded()) return drawStartScreen(width(), height());
  if (!session()) return;
  float homeRotation[4];
  view_.homeRotation(homeRotation);
  previewPane_.draw(scan_.session()->storage(), view_.previewVisible(), view(), homeRotation);
  // The ring stays once the stream has ended, through the build and with
  // the mesh, until the next stream empties the bins: the sides no frame
  // came from are where the next scan should look.
  const ImageStorage& storage = session()->storage();
  if (storage.intake().count().frames == 0 && storage.storedFrames() == 0) return;
  if (const std::optional<RingPlacement> ring = ringPlacement(width(), height(), kStatusStripHeight))
    drawCoverageRing(coverageOf(storage.intake().bins(), lastCameraBin(storage)), *ring, width(), height());
}

void AppWindow::drawStatusLine() { drawStatusStrip(status_, width(), height()); }

}  // namespace quorel
