/*
 * Writes a frame's planes as YUV4MPEG2 text and bytes, with the full-size Cb and Cr planes shrunk
 * to 4:2:0 by averaging 2 x 2 blocks. The stream header comes first, then one `y4mFrame` per
 * frame.
 */
#include "tools/synth/y4m_video.h"

#include <algorithm>
#include <cstdio>

namespace quorel {

namespace synth {
namespace {

// Mean of the up to 2 x 2 samples of block (bx, by) of a full-size plane.
uint8_t blockMean(const std::vector<uint8_t>& plane, int width, int height, int bx, int by) {
  int sum = 0, count = 0;
  for (int y = 2 * by; y < std::min(2 * by + 2, height); ++y)
    for (int x = 2 * bx; x < std::min(2 * bx + 2, width); ++x, ++count)
      sum += plane[static_cast<size_t>(y) * width + x];
  // Rounds to nearest, e.g. 3 samples summing to 10 give (10 + 1) / 3 = 3.
  return static_cast<uint8_t>((sum + count / 2) / count);
}

}  // namespace

std::string y4mHeader(int width, int height) {
  char text[96];
  std::snprintf(text, sizeof text, "YUV4MPEG2 W%d H%d F30000:1001 Ip A1:1 C420jpeg\n", width, height);
  return text;
}

std::vector<uint8_t> y4mFrame(const YuvFrame& frame) {
  static constexpr char kFrameTag[] = "FRAME\n";
  // Halves rounding up, so a width of 5 gives 3 chroma columns.
  const int cw = (frame.width + 1) / 2, ch = (frame.height + 1) / 2;
  // The tag is copied without its terminating NUL.
  std::vector<uint8_t> bytes(kFrameTag, kFrameTag + sizeof kFrameTag - 1);
  bytes.reserve(bytes.size() + frame.y.size() + 2 * static_cast<size_t>(cw) * ch);
  bytes.insert(bytes.end(), frame.y.begin(), frame.y.end());
  for (const auto* plane : {&frame.cb, &frame.cr})
    for (int by = 0; by < ch; ++by)
      for (int bx = 0; bx < cw; ++bx) bytes.push_back(blockMean(*plane, frame.width, frame.height, bx, by));
  return bytes;
}

}  // namespace synth

}  // namespace quorel
