#include "scan/carve/frame_pixels.h"

#include <algorithm>
#include <cstdlib>

namespace quorel {

namespace {

constexpr uint16_t kGreyOffset = 0x8000;

}  // namespace

FramePixels framePixels(const cArray& samples, int32_t width, int32_t height, bool yuyv) {
  const auto count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  const uint16_t* s = samples.as<uint16_t>();
  FramePixels pixels{width, height, std::vector<float>(count), std::vector<uint8_t>(count, 0)};
  for (std::size_t i = 0; i < count; ++i) {
    if (!yuyv) {
      pixels.luma[i] = static_cast<float>(static_cast<int32_t>(s[i]) - kGreyOffset);
      continue;
    }
    pixels.luma[i] = static_cast<float>(s[i] & 0xff);
    const std::size_t even = i & ~std::size_t{1};
    const int u = s[even] >> 8, v = s[even + 1] >> 8;
    pixels.chroma[i] = static_cast<uint8_t>(std::max(std::abs(u - 128), std::abs(v - 128)));
  }
  return pixels;
}

}  // namespace quorel
