#pragma once
// Where a volume build stands: every binned frame, bin by bin in stored
// order, each weighted 1 / the frames of its bin. The bins are copied when
// the build begins, so frames binned later never change a build under way.
// The whole build in one go and a build in steps visit the same frames in
// the same order, so they add up the same volume.

#include <cstdint>
#include <functional>

#include "scan/frames/cube_geometry.h"

namespace quorel {

class BuildCursor {
 public:
  explicit BuildCursor(const AngleBins& bins);

  // Hands the next frames to `project` (stored frame index, weight), at
  // most `maxFrames` of them, and each bin whose frames are all done (empty
  // bins included) to `binDone`, in order. Answers the frames handed on.
  // What `project` or `binDone` raises leaves the cursor on that frame or
  // bin (already counted as done).
  int32_t advance(int32_t maxFrames, const std::function<void(int32_t frame, float weight)>& project,
                  const std::function<void(int32_t bin)>& binDone);

  bool done() const { return bin_ == kAngleBinCount; }
  int32_t framesDone() const { return framesDone_; }
  int32_t frameCount() const { return frameCount_; }
  // framesDone / frameCount, 1 once done.
  float fraction() const;

 private:
  AngleBins bins_;
  int32_t bin_ = 0;       // the bin being built
  std::size_t next_ = 0;  // its next frame
  int32_t framesDone_ = 0;
  int32_t frameCount_ = 0;
};

}  // namespace quorel
