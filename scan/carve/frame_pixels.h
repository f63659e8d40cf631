#pragma once
// A stored frame's samples as luma and chroma per pixel.

#include <cstdint>
#include <vector>

#include "quorel/carray.h"

namespace quorel {

struct FramePixels {
  int32_t width = 0, height = 0;
  std::vector<float> luma;      // grey levels, row-major
  std::vector<uint8_t> chroma;  // the larger distance of U and V from neutral; 0 for grey frames

  std::size_t index(int32_t x, int32_t y) const {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
  }
};

// The luma at (x, y), pixels, bilinear between the pixels' centres (clamped
// to the frame).
float lumaAt(const FramePixels& pixels, double x, double y);

// `samples`: a tUshort array of width x height, checked by the caller: YUYV
// byte pairs when `yuyv`, else grey levels offset by 0x8000.
FramePixels framePixels(const cArray& samples, int32_t width, int32_t height, bool yuyv);

}  // namespace quorel
