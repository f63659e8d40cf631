/*
 * Checks that both frame edges lie within kMinFrameEdge..kMaxFrameEdge, raising an error that
 * names the whole size at the first edge out of range.
 */
#include "quorel/frame_size.h"

#include <initializer_list>

#include "quorel/error.h"

namespace quorel {

void checkFrameSize(int32_t width, int32_t height) {
  for (const int32_t edge : {width, height})
    if (edge < kMinFrameEdge || edge > kMaxFrameEdge)
      raiseError("frame size %d x %d outside %d..%d", width, height, kMinFrameEdge, kMaxFrameEdge);
}

}  // namespace quorel
