// The detection step on arbitrary frames: the first two bytes choose the
// size (up to 160 x 120), the rest are the grey values, repeated to fill the
// frame. Every input must end in a detection or none, never a crash.

#include <cstddef>
#include <cstdint>

#include "detect/cpu_det.h"
#include "quorel/frame_size.h"

namespace quorel {

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  constexpr int kMaxWidth = 160, kMaxHeight = 120;
  const int width = kMinFrameEdge + data[0] % (kMaxWidth - kMinFrameEdge + 1);
  const int height = kMinFrameEdge + data[1] % (kMaxHeight - kMinFrameEdge + 1);
  pnt header = makeMessage(InitMessage);
  header.addInt("dataX", width);
  header.addInt("dataY", height);
  cArray samples(tUshort, width, height, 1);
  uint16_t* out = samples.as<uint16_t>();
  for (int i = 0; i < width * height; ++i) out[i] = static_cast<uint16_t>(32768 + data[2 + i % (size - 2)]);
  pnt frame = makeMessage(DataMessage);
  frame.addArray("data", samples);
  CpuDet det;
  det.onEvent(header);
  det.onEvent(frame);
  det.onEvent(frame);  // a second frame may reuse the first one's pose
  return 0;
}

}  // namespace quorel
