#pragma once
// The grey image's contrast made independent of the frame's exposure, so
// that the fixed Canny thresholds see a printed page under room light, dim
// or soft, as they see one that spans the full range.
//
// A histogram of the grey levels (clamped to 0..255, truncated) gives its
// kLowPercentile and kHighPercentile levels, which stand for ink and paper.
// When they lie closer than kFullContrast, the image is stretched about the
// low level so that they lie kFullContrast apart (gain at most kMaxGain); a
// frame already at full contrast, or one holding almost no contrast at all
// (closer than kMinContrast: nothing to find, only noise to amplify), is
// left exactly as it is.

#include <algorithm>
#include <array>
#include <cstdint>

#include "detect/image.h"

namespace quorel {

inline constexpr double kLowPercentile = 0.02, kHighPercentile = 0.98;
inline constexpr float kFullContrast = 215;  // grey levels between ink and paper the thresholds were tuned on
inline constexpr float kMinContrast = 16;
inline constexpr float kMaxGain = 4;

inline constexpr int kGrayLevels = 256;
using GrayHistogram = std::array<int64_t, kGrayLevels>;

// The histogram of n levels levelAt(0 .. n-1), each an int in 0..255.
template <class LevelAt>
GrayHistogram countLevels(int64_t n, LevelAt levelAt) {
  // The levels of a block are found in a plain loop (vectorised where
  // levelAt allows) and then counted. Four tables take turns, so that a run
  // of one level does not wait on its own increments; n is at most an
  // image's element count, so 32 bits suffice.
  constexpr int64_t kBlock = 4096;
  std::array<uint8_t, kBlock> levels;
  std::array<std::array<uint32_t, kGrayLevels>, 4> tables{};
  for (int64_t start = 0; start < n; start += kBlock) {
    const int64_t count = std::min(kBlock, n - start);
    for (int64_t i = 0; i < count; ++i) levels[i] = static_cast<uint8_t>(levelAt(start + i));
    int64_t i = 0;
    for (; i + 4 <= count; i += 4)
      for (int k = 0; k < 4; ++k) ++tables[k][levels[i + k]];
    for (; i < count; ++i) ++tables[0][levels[i]];
  }
  GrayHistogram histogram{};
  for (int level = 0; level < kGrayLevels; ++level)
    for (const auto& table : tables) histogram[level] += table[level];
  return histogram;
}

// The stretch of a frame: v := base + (v - base) * gain, or no change at all
// when gain is 1.
struct ContrastStretch {
  float base = 0, gain = 1;
  float operator()(float v) const { return base + (v - base) * gain; }
};

// The stretch for the histogram of a frame of n pixels (n > 0).
ContrastStretch chooseStretch(const GrayHistogram& histogram, int64_t n);

// Stretches gray in place; returns the gain applied (1: unchanged).
float stretchContrast(cImage<float>& gray);

}  // namespace quorel
