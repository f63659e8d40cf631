// The live preview in the window: the session's frames feed it, the idle
// loop and the stream's pumps carve it a step at a time, and the camera
// view shows it in its inset (app/status/preview_inset.h).
#include <cstdint>

#include "app/status/preview_inset.h"
#include "app/status/status_overlay.h"
#include "app/window/preview_pane.h"
#include "quorel/settings.h"
#include "scan/preview/preview_feed.h"
#include "scan/pipeline/image_storage.h"

namespace quorel {

namespace {

// "capture"/"preview"/"value": the check box that turns the preview on
// (on when a configuration has none).
bool previewWanted() { return getRoot().valueAt<int32_t>({"capture", "preview", "value"}, 1) != 0; }

}  // namespace

PreviewPane::PreviewPane() = default;
PreviewPane::~PreviewPane() = default;

void PreviewPane::open(ImageStorage& storage) {
  feed_ = std::make_unique<PreviewFeed>();
  inset_ = std::make_unique<PreviewInset>();
  storage.setFrameObserver(feed_.get());
}

void PreviewPane::releaseInset() { inset_.reset(); }

const PreviewFeed* PreviewPane::feed() const { return feed_.get(); }

bool PreviewPane::step(const ImageStorage& storage, bool visible) {
  if (!feed_) return false;
  const FrameIntake& intake = storage.intake();
  bool redraw = false;
  if (previewWanted() != feed_->enabled()) {
    feed_->setEnabled(!feed_->enabled());
    if (feed_->enabled() && intake.frames().size() > 0) {
      // Turned on mid-scan: the frames stored so far feed it.
      feed_->streamStarted(intake.shape(), intake.streamCube());
      for (std::size_t i = 0; i < intake.frames().size(); ++i)
        feed_->frameStored(intake.frames()[i].message, static_cast<int32_t>(i));
    }
    redraw = true;
  }
  const bool streaming = intake.streaming();
  // While frames stream in, every pump draws the window anyway.
  return (feed_->step(share(storage)) && !streaming && shown(visible)) || redraw;
}

double PreviewPane::share(const ImageStorage& storage) {
  return storage.streaming() ? kStreamingShare : kCatchUpShare;
}

bool PreviewPane::shown(bool visible) const {
  const PreviewHull* hull = feed_ ? feed_->hull() : nullptr;
  // Before kPreviewVotes frames nothing is carved: the whole cube stands.
  return hull != nullptr && hull->frames() >= kPreviewVotes && visible;
}

void PreviewPane::draw(const ImageStorage& storage, bool visible, const SceneSettings& view,
                       const float home[4]) {
  if (!shown(visible) || !inset_) return;
  const std::optional<InsetPlacement> at = previewPlacement(view.width, view.height, kStatusStripHeight);
  if (!at) return;
  const auto start = PreviewFeed::Clock::now();
  // Drawn anew, the hull's faces and their lighting count as the preview's
  // time too.
  if (inset_->draw(*feed_->hull(), *at, view.transform.rotation, home, view.width, view.height))
    feed_->charge(PreviewFeed::Clock::now() - start, share(storage));
}

}  // namespace quorel
