/*
 * Packs a rendered Y/Cb/Cr frame into the 16-bit sample array the capture step delivers. In one
 * format each sample is luma offset by 32768. In the other it is YUYV-like: luma in the low byte
 * and pair-averaged chroma in the high byte.
 */
#include "tools/synth/frame_samples.h"

namespace quorel {

namespace synth {
namespace {

constexpr uint16_t kLumaOffset = 32768;

// The + 1 rounds halves up, so 3 and 4 give 4.
uint16_t pairMean(uint8_t a, uint8_t b) { return static_cast<uint16_t>((a + b + 1) / 2); }

}  // namespace

cArray frameSamples(const YuvFrame& frame, SampleFormat format) {
  const int w = frame.width, h = frame.height;
  cArray samples(tUshort, w, h, 1);
  auto* out = samples.as<uint16_t>();
  for (int y = 0; y < h; ++y) {
    const size_t row = static_cast<size_t>(y) * w;
    for (int x = 0; x < w; ++x) {
      const size_t i = row + x;
      if (format == SampleFormat::Luma) {
        out[i] = static_cast<uint16_t>(frame.y[i] + kLumaOffset);
        continue;
      }
      const size_t even = row + (x & ~1);
      // Unpaired only at the last column of an odd width. For width 5, x 4 has no neighbour and
      // uses its own Cb alone.
      const bool paired = static_cast<int>(even - row) + 1 < w;
      const std::vector<uint8_t>& plane = (x & 1) ? frame.cr : frame.cb;
      const uint16_t chroma = paired ? pairMean(plane[even], plane[even + 1]) : plane[even];
      out[i] = static_cast<uint16_t>(frame.y[i] | chroma << 8);
    }
  }
  return samples;
}

}  // namespace synth

}  // namespace quorel
