#pragma once
// The live preview of a stream in the window: the frame store's frames feed
// it, the idle loop and the stream's pumps carve it a step at a time within
// its share of the time, and it is drawn in its inset over the camera view
// (app/status/preview_inset.h). Follows "capture"/"preview" of the
// configuration (a check box; on when missing): turned on, it starts again
// from the frames stored.

#include <memory>

#include "app/scene/scene_settings.h"
#include "quorel/tree.h"

namespace quorel {

class ImageStorage;
class PreviewFeed;
class PreviewInset;

class PreviewPane {
 public:
  PreviewPane();
  ~PreviewPane();
  PreviewPane(const PreviewPane&) = delete;
  PreviewPane& operator=(const PreviewPane&) = delete;

  // With the GL context: the feed and its inset are made, and `storage`
  // tells the feed of every frame it stores from now on. The pane must
  // outlive the storage's use of it.
  void open(ImageStorage& storage);
  // Before the GL context goes: the inset's GL objects are released.
  void releaseInset();

  // The preview of the stream, null before open() or while it is off.
  const PreviewFeed* feed() const;
  // Carves a step with a waiting frame when the preview's share of the time
  // allows (a small one while frames stream in, more afterwards); answers
  // whether the window should be drawn anew: the preview was turned on or
  // off, or it changed while `visible` and no stream draws the window anyway.
  bool step(const ImageStorage& storage, bool visible);
  // The preview is drawn: `visible` (the camera view shown, no help over
  // it) and carved with enough frames to carve a voxel.
  bool shown(bool visible) const;
  // The preview in its inset of a window of `width` x `height` pixels seen
  // with `view`'s rotation, `home` the rotation Home returns to; nothing
  // unless shown(visible).
  void draw(const ImageStorage& storage, bool visible, const SceneSettings& view, const float home[4]);

 private:
  // The share of the time the preview may take now.
  static double share(const ImageStorage& storage);

  std::unique_ptr<PreviewFeed> feed_;
  std::unique_ptr<PreviewInset> inset_;
};

}  // namespace quorel
