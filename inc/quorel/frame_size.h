#pragma once
// The frame sizes a stream may announce ("dataX" x "dataY" of its header),
// one limit for every stage that takes frames: the capture step, the frame
// store and the detection. 4096 pixels a side is well above what webcams
// deliver and keeps one frame's 16-bit samples at 32 MiB at most; the
// detection holds several float images of the frame's size.

#include <cstdint>

namespace quorel {

inline constexpr int32_t kMinFrameEdge = 2;     // pixels
inline constexpr int32_t kMaxFrameEdge = 4096;  // pixels

// Raises "frame size %d x %d outside 2..4096" when either edge is outside
// kMinFrameEdge..kMaxFrameEdge.
void checkFrameSize(int32_t width, int32_t height);

}  // namespace quorel
