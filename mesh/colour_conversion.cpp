/*
 * Converts one camera YCrCb sample to a clamped RGB texture colour, pixel by pixel, with no shared
 * state.
 */
#include "mesh/colour_conversion.h"

#include <algorithm>

namespace quorel {

Rgba yuvToRgb(float y, float cr, float cb) {
  const auto unit = [](float v) { return v > 0.0f ? std::min(v, 1.0f) : 0.0f; };  // NaN to 0
  // Example: y 16 with cr and cb 128 gives black; y 235 gives luma 254.9, about 1.0 per channel.
  const float luma = 1.164f * (y - 16.0f);
  return {unit((luma + 1.596f * (cr - 128.0f)) / 255.0f),
          unit((luma - 0.813f * (cr - 128.0f) - 0.391f * (cb - 128.0f)) / 255.0f),
          unit((luma + 2.018f * (cb - 128.0f)) / 255.0f), 1.0f};
}

}  // namespace quorel
