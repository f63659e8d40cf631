#pragma once
// The 16-bit form of volume values, as the volume file and the mesh pass
// carry them: s = trunc(16 v + 32768) limited to 0 .. 65535, so one unit of
// edge weight is 16 steps and 0 sits at 32768.

#include <cmath>
#include <cstdint>

namespace quorel {

inline constexpr double kVolumeSampleScale = 16.0;
inline constexpr double kVolumeSampleZero = 32768.0;

// NaN gives 32768 (no evidence either way); huge and infinite values clamp.
inline uint16_t volumeSample(float v) {
  if (std::isnan(v)) return static_cast<uint16_t>(kVolumeSampleZero);
  const double s = std::trunc(kVolumeSampleScale * static_cast<double>(v) + kVolumeSampleZero);
  return static_cast<uint16_t>(s < 0 ? 0 : s > 65535 ? 65535 : s);
}

}  // namespace quorel
