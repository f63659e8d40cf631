#include "detect/sharpen.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "quorel/error.h"

namespace quorel {

namespace {

constexpr float kMaxSigma = 10;

std::vector<float> gaussianKernel(float sigma) {
  const int radius = static_cast<int>(std::ceil(3 * sigma));
  std::vector<float> kernel(static_cast<std::size_t>(2 * radius + 1));
  double sum = 0;
  for (int i = -radius; i <= radius; ++i) sum += kernel[i + radius] = std::exp(-0.5f * i * i / (sigma * sigma));
  for (float& k : kernel) k = static_cast<float>(k / sum);
  return kernel;
}

}  // namespace

void unsharpMask(const cImage<float>& src, cImage<float>& dst, float sigma, float amount,
                 std::vector<float>& scratch) {
  assert(src.isValid() && &src != &dst);
  assert(sigma > 0 && sigma <= kMaxSigma);
  const int rows = src.height(), cols = src.width();
  if (!dst.create(rows, cols)) raiseError("unsharpMask: allocation failed");
  const std::vector<float> kernel = gaussianKernel(sigma);
  const int radius = static_cast<int>(kernel.size() / 2);
  // Rows blurred into scratch, then columns blurred from scratch into dst.
  scratch.resize(static_cast<std::size_t>(src.size()));
  std::vector<float> padded(static_cast<std::size_t>(cols + 2 * radius));
  for (int r = 0; r < rows; ++r) {
    const float* in = src[r];
    std::fill(padded.begin(), padded.begin() + radius, in[0]);
    std::copy(in, in + cols, padded.begin() + radius);
    std::fill(padded.begin() + radius + cols, padded.end(), in[cols - 1]);
    float* out = scratch.data() + static_cast<std::ptrdiff_t>(r) * cols;
    std::fill(out, out + cols, 0.0f);
    for (int k = 0; k <= 2 * radius; ++k) {
      const float weight = kernel[k];
      const float* shifted = padded.data() + k;
      for (int c = 0; c < cols; ++c) out[c] += weight * shifted[c];
    }
  }
  for (int r = 0; r < rows; ++r) {
    float* out = dst[r];
    std::fill(out, out + cols, 0.0f);
    for (int k = -radius; k <= radius; ++k) {
      const float* in = scratch.data() + static_cast<std::ptrdiff_t>(std::clamp(r + k, 0, rows - 1)) * cols;
      const float weight = kernel[k + radius];
      for (int c = 0; c < cols; ++c) out[c] += weight * in[c];
    }
    const float* original = src[r];
    for (int c = 0; c < cols; ++c) out[c] = original[c] + amount * (original[c] - out[c]);
  }
}

}  // namespace quorel
