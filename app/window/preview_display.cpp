// The live preview in the window: the session's frames feed it, the idle
// loop and the stream's pumps carve it a step at a time, and the camera
// view shows it in its inset (app/status/preview_inset.h).
#include <cstdint>

#include "app/status/preview_inset.h"
#include "app/status/status_overlay.h"
#include "app/window/app_window.h"
#include "quorel/settings.h"
#include "scan/preview/preview_feed.h"
#include "scan/pipeline/image_storage.h"

namespace quorel {

namespace {

// "capture"/"preview"/"value": the check box that turns the preview on
// (on when a configuration has none).
bool previewWanted() { return getRoot().valueAt<int32_t>({"capture", "preview", "value"}, 1) != 0; }

}  // namespace

void AppWindow::stepPreview() {
  if (!preview_ || !session_) return;
  const FrameIntake& intake = session_->storage().intake();
  if (previewWanted() != preview_->enabled()) {
    preview_->setEnabled(!preview_->enabled());
    if (preview_->enabled() && intake.frames().size() > 0) {
      // Turned on mid-scan: the frames stored so far feed it.
      preview_->streamStarted(intake.shape(), intake.streamCube());
      for (std::size_t i = 0; i < intake.frames().size(); ++i)
        preview_->frameStored(intake.frames()[i].message, static_cast<int32_t>(i));
    }
    redisplay();
  }
  const bool streaming = intake.streaming();
  // While frames stream in, every pump draws the window anyway.
  if (preview_->step(previewShare()) && !streaming && previewShown()) redisplay();
}

double AppWindow::previewShare() const {
  return session_ && session_->storage().streaming() ? kStreamingShare : kCatchUpShare;
}

bool AppWindow::previewShown() const {
  const PreviewHull* hull = preview_ ? preview_->hull() : nullptr;
  // Before kPreviewVotes frames nothing is carved: the whole cube stands.
  return hull != nullptr && hull->frames() >= kPreviewVotes && view_.cameraView && !helpShown_;
}

void AppWindow::drawPreview() {
  if (!previewShown()) return;
  const float home[4] = {homeRotation_.v.x, homeRotation_.v.y, homeRotation_.v.z, homeRotation_.r};
  const std::optional<InsetPlacement> at = previewPlacement(width(), height(), kStatusStripHeight);
  if (!at) return;
  const auto start = PreviewFeed::Clock::now();
  // Drawn anew, the hull's faces and their lighting count as the preview's
  // time too.
  if (previewInset_->draw(*preview_->hull(), *at, view_.transform.rotation, home, width(), height()))
    preview_->charge(PreviewFeed::Clock::now() - start, previewShare());
}

}  // namespace quorel
