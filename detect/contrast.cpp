#include "detect/contrast.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr int kLevels = 256;

// The level below which `share` of the counted pixels lie.
int percentileLevel(const std::array<int64_t, kLevels>& histogram, int64_t total, double share) {
  const auto wanted = static_cast<int64_t>(std::ceil(share * static_cast<double>(total)));
  int64_t seen = 0;
  for (int level = 0; level < kLevels; ++level) {
    seen += histogram[level];
    if (seen >= wanted) return level;
  }
  return kLevels - 1;
}

}  // namespace

float stretchContrast(cImage<float>& gray) {
  float* pixels = gray.dataPtr();
  const int64_t n = gray.size();
  if (pixels == nullptr || n == 0) return 1;
  std::array<int64_t, kLevels> histogram{};
  // NaN never occurs (grey levels come from integer samples); clamping keeps wide samples in range.
  for (int64_t i = 0; i < n; ++i) ++histogram[static_cast<int>(std::clamp(pixels[i], 0.0f, 255.0f))];
  const int low = percentileLevel(histogram, n, kLowPercentile), high = percentileLevel(histogram, n, kHighPercentile);
  const float span = static_cast<float>(high - low);
  if (span >= kFullContrast || span < kMinContrast) return 1;
  const float gain = std::min(kFullContrast / span, kMaxGain), base = static_cast<float>(low);
  for (int64_t i = 0; i < n; ++i) pixels[i] = base + (pixels[i] - base) * gain;
  return gain;
}
