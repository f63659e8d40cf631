#pragma once
// Who else hears of a stream's frames as the intake stores them (a live
// preview of the object, for one). Called on the intake's thread, inside
// the intake's calls: an observer only takes note and returns; it never
// raises.

#include <cstdint>

#include "quorel/tree.h"
#include "scan/frames/cube_geometry.h"
#include "scan/frames/stream_checks.h"

namespace quorel {

class FrameObserver {
 public:
  virtual ~FrameObserver() = default;
  // The previous stream and its frames are gone.
  virtual void streamCleared() noexcept = 0;
  // A new stream of `shape` begins; its frames are binned about `cube`.
  virtual void streamStarted(const StreamShape& shape, const CubePlacement& cube) noexcept = 0;
  // `frame` was stored at `index`: a frame message whose "data" fits the
  // stream's shape and whose "detection" holds a finite pose (both checked).
  // The handle stays valid while the intake keeps the stream.
  virtual void frameStored(const pnt& frame, int32_t index) noexcept = 0;
};

}  // namespace quorel
