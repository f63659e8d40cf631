#include "detect/contrast.h"

#include <cmath>

namespace quorel {

namespace {

// The level below which `share` of the counted pixels lie.
int percentileLevel(const GrayHistogram& histogram, int64_t total, double share) {
  const auto wanted = static_cast<int64_t>(std::ceil(share * static_cast<double>(total)));
  int64_t seen = 0;
  for (int level = 0; level < kGrayLevels; ++level) {
    seen += histogram[level];
    if (seen >= wanted) return level;
  }
  return kGrayLevels - 1;
}

}  // namespace

ContrastStretch chooseStretch(const GrayHistogram& histogram, int64_t n) {
  const int low = percentileLevel(histogram, n, kLowPercentile), high = percentileLevel(histogram, n, kHighPercentile);
  const float span = static_cast<float>(high - low);
  if (span >= kFullContrast || span < kMinContrast) return {};
  return {static_cast<float>(low), std::min(kFullContrast / span, kMaxGain)};
}

float stretchContrast(cImage<float>& gray) {
  float* pixels = gray.dataPtr();
  const int64_t n = gray.size();
  if (pixels == nullptr || n == 0) return 1;
  // NaN never occurs (grey levels come from integer samples); clamping keeps wide samples in range.
  auto levelAt = [pixels](int64_t i) { return static_cast<int>(std::clamp(pixels[i], 0.0f, 255.0f)); };
  const ContrastStretch stretch = chooseStretch(countLevels(n, levelAt), n);
  if (stretch.gain == 1) return 1;
  for (int64_t i = 0; i < n; ++i) pixels[i] = stretch(pixels[i]);
  return stretch.gain;
}

}  // namespace quorel
