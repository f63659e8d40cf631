/*
 * Decodes a frame's 16-bit samples into float luma and a chroma distance per pixel. It also reads
 * that luma bilinearly at fractional positions from the FramePixels that framePixels builds.
 */
#include "scan/carve/frame_pixels.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace quorel {

namespace {

constexpr uint16_t kGreyOffset = 0x8000;

}  // namespace

float lumaAt(const FramePixels& pixels, double x, double y) {
  // Clamping to width - 2 keeps x0 + 1 inside the frame. Beyond an edge, fx clamps to 0 or 1, so
  // the edge pixel's value holds.
  const int32_t x0 = std::clamp(static_cast<int32_t>(std::floor(x)), 0, pixels.width - 2);
  const int32_t y0 = std::clamp(static_cast<int32_t>(std::floor(y)), 0, pixels.height - 2);
  const double fx = std::clamp(x - x0, 0.0, 1.0), fy = std::clamp(y - y0, 0.0, 1.0);
  const auto l = [&](int32_t i, int32_t j) { return static_cast<double>(pixels.luma[pixels.index(i, j)]); };
  return static_cast<float>((l(x0, y0) * (1 - fx) + l(x0 + 1, y0) * fx) * (1 - fy) +
                            (l(x0, y0 + 1) * (1 - fx) + l(x0 + 1, y0 + 1) * fx) * fy);
}

FramePixels framePixels(const cArray& samples, int32_t width, int32_t height, bool yuyv) {
  const auto count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  const uint16_t* s = samples.as<uint16_t>();
  FramePixels pixels{width, height, std::vector<float>(count), std::vector<uint8_t>(count, 0)};
  for (std::size_t i = 0; i < count; ++i) {
    if (!yuyv) {
      // Grey frames store luma offset by 0x8000, so a sample of 0x8010 gives 16.
      pixels.luma[i] = static_cast<float>(static_cast<int32_t>(s[i]) - kGreyOffset);
      continue;
    }
    pixels.luma[i] = static_cast<float>(s[i] & 0xff);
    const std::size_t even = i & ~std::size_t{1};
    // Each pixel pair shares one U, the high byte of the even sample, and one V, the high byte of
    // the odd one.
    const int u = s[even] >> 8, v = s[even + 1] >> 8;
    pixels.chroma[i] = static_cast<uint8_t>(std::max(std::abs(u - 128), std::abs(v - 128)));
  }
  return pixels;
}

}  // namespace quorel
