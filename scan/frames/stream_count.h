#pragma once
// How far the running frame stream has come, for the window's status line:
// the frames taken, how many of them the detection gave a pose, and for a
// saved file how many it holds.

#include <cstdint>

namespace quorel {

struct StreamCount {
  int32_t frames = 0;    // frame messages taken (a skipped, damaged frame included)
  int32_t posed = 0;     // of them, the frames with a pose (binned or not)
  int32_t expected = 0;  // frames the file holds, estimated; 0 unknown (the camera)
};

// The frames a file holds, estimated from its size: the `framesRead`
// frames read so far took `frameBytesRead` bytes, and `bytesLeft` are still
// to come (the end record, a few dozen bytes, is too small to count as a
// frame). Exact while the frame records are of one size, as a scan's are.
// 0 before a frame was read.
int32_t expectedFrames(int32_t framesRead, int64_t frameBytesRead, int64_t bytesLeft);

}  // namespace quorel
