#pragma once

namespace quorel {

// Camera colour to texture colour: the YUV of a YUYV camera frame as the RGB
// of a mesh texture (which the .3ds export writes as its JPEG).

struct Rgba {
  float r, g, b, a;
};

// ITU-R BT.601 studio-range YCrCb (0..255 each) to RGB 0..1, clamped to
// 0..1 (NaN to 0); alpha 1.
Rgba yuvToRgb(float y, float cr, float cb);

}  // namespace quorel
