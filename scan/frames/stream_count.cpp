/*
 * Estimates how many frames a file holds from the bytes its frame records have taken so far.
 */
#include "scan/frames/stream_count.h"

#include <algorithm>
#include <limits>

namespace quorel {

int32_t expectedFrames(int32_t framesRead, int64_t frameBytesRead, int64_t bytesLeft) {
  if (framesRead <= 0 || frameBytesRead <= 0) return 0;
  // The average is kept at least 1 so the division never divides by zero. For 10 frames in 50000
  // bytes with 20000 left: 5000 per frame, so 10 + 4 = 14; the total is clamped to the int32
  // range.
  const int64_t perFrame = std::max<int64_t>(1, frameBytesRead / framesRead);
  const int64_t total = framesRead + std::max<int64_t>(0, bytesLeft) / perFrame;
  return static_cast<int32_t>(std::min<int64_t>(total, std::numeric_limits<int32_t>::max()));
}

}  // namespace quorel
