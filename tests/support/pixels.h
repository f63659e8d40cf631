#pragma once
// Counting pixels of a read-back RGB image (3 bytes per pixel, bottom row
// first, as readFramebufferRgb gives it). Window tests assert on counts and
// on single pixels, never on whole images.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quorel {

struct Rgb {
  int r, g, b;
};

struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> bytes;

  // Pixel (x, y), y counted from the bottom row.
  Rgb at(int x, int y) const {
    const std::size_t i = 3 * (static_cast<std::size_t>(y) * width + x);
    return {bytes[i], bytes[i + 1], bytes[i + 2]};
  }

  template <class Predicate>
  int count(Predicate predicate) const {
    int n = 0;
    for (std::size_t i = 0; i + 2 < bytes.size(); i += 3) n += predicate(Rgb{bytes[i], bytes[i + 1], bytes[i + 2]}) ? 1 : 0;
    return n;
  }

  // Pixels brighter than black (any channel above `threshold`).
  int lit(int threshold = 8) const {
    return count([threshold](Rgb p) { return p.r > threshold || p.g > threshold || p.b > threshold; });
  }
};

}  // namespace quorel
