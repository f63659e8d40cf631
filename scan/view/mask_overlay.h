#pragma once
// The page mask of the frame on view (page_mask.h) over the camera view, a
// debug aid like the slices: page green, not page red, unknown blue, off
// the page clear; drawn in a call of its own after the camera view.
//
// Runs on the thread that owns the GL context.

#include <cstdint>

#include "quorel/tree.h"
#include "scan/frames/stored_frame.h"
#include "scan/frames/stream_checks.h"

namespace quorel {

class MaskOverlay {
 public:
  MaskOverlay() = default;
  ~MaskOverlay();
  MaskOverlay(const MaskOverlay&) = delete;
  MaskOverlay& operator=(const MaskOverlay&) = delete;

  // Draws the mask of `frame` (a stored frame of `shape`, on the printed
  // `board`) where the camera view shows the frame in a window of
  // viewWidth x viewHeight: from the left edge, at the window's full
  // height. The mask is made again only for another frame. Nothing for a
  // frame whose pose is not finite.
  void draw(const StoredFrame& frame, const StreamShape& shape, const BoardSize& board, int32_t viewWidth,
            int32_t viewHeight);

 private:
  uint32_t texture_ = 0;  // GL texture name, 0: none yet
  pnt maskedFrame_;       // the frame whose mask the texture holds
};

}  // namespace quorel
