/*
 * Walks the copied angle bins bin by bin and hands each stored frame to `project` with weight 1 /
 * its bin's size, so a bin of 4 frames gives 0.25 each. It also reports each finished bin, and
 * each call resumes where the last one stopped.
 */
#include "scan/volume/build_cursor.h"

namespace quorel {

BuildCursor::BuildCursor(const AngleBins& bins) : bins_(bins) {
  for (int32_t b = 0; b < kAngleBinCount; ++b) frameCount_ += static_cast<int32_t>(bins_[b].size());
}

int32_t BuildCursor::advance(int32_t maxFrames, const std::function<void(int32_t frame, float weight)>& project,
                             const std::function<void(int32_t bin)>& binDone) {
  int32_t handed = 0;
  while (!done()) {
    const std::vector<int32_t>& bin = bins_[bin_];
    if (next_ < bin.size()) {
      // The limit is checked only when a frame is waiting, so bins that end, or are empty, right
      // after the limit is hit are still reported in this call.
      if (handed == maxFrames) break;
      const int32_t frame = bin[next_++];
      ++framesDone_;
      ++handed;
      project(frame, 1.0f / static_cast<float>(bin.size()));
    } else {
      const int32_t finished = bin_++;
      next_ = 0;
      binDone(finished);
    }
  }
  return handed;
}

float BuildCursor::fraction() const {
  if (done()) return 1.0f;
  return frameCount_ == 0 ? 0.0f : static_cast<float>(framesDone_) / static_cast<float>(frameCount_);
}

}  // namespace quorel
