/*
 * Computes a median of Sobel L1 gradient magnitudes from every fourth row, then compares it,
 * scaled by the sharpening gain, with the Canny low threshold.
 */
#include "detect/noise_floor.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace quorel {

namespace {
constexpr int kRowStep = 4;
}

float medianGradient(const CannyWork<float>& work) {
  const cImage<float>& gx = work.gx;
  const cImage<float>& gy = work.gy;
  // Mismatched gradient sizes also give 0, like an empty or invalid image.
  if (!gx.isValid() || !gy.isValid() || gx.size() == 0 || gx.size() != gy.size()) return 0;
  thread_local std::vector<float> magnitudes;  // kept: a frame after frame loop allocates once
  magnitudes.clear();
  for (int r = 0; r < gx.height(); r += kRowStep) {
    const float* x = gx[r];
    const float* y = gy[r];
    for (int c = 0; c < gx.width(); ++c) magnitudes.push_back(std::abs(x[c]) + std::abs(y[c]));
  }
  // For an even count this takes the upper middle value, e.g. index 2 of 4.
  const auto middle = magnitudes.begin() + static_cast<std::ptrdiff_t>(magnitudes.size() / 2);
  std::nth_element(magnitudes.begin(), middle, magnitudes.end());
  return *middle;
}

bool sharpenedEdgesAreNoise(float medianGradient, float sharpenAmount, float lowThreshold) {
  // Example: median 10, amount 0.5, threshold 14 gives 15 > 14, so noise.
  return (1 + sharpenAmount) * medianGradient > lowThreshold;
}

}  // namespace quorel
