/*
 * Sharpens a float image by unsharp masking: a normalised Gaussian kernel blurs each row into the
 * caller's scratch, then each column from scratch into dst, and each pixel becomes the source plus
 * amount times its difference from the blur. weightedSum serves both passes; a row-lookup callback
 * lets the row pass read a padded copy and the column pass read clamped scratch rows.
 */
#include "detect/sharpen.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "quorel/error.h"

namespace quorel {

namespace {

constexpr float kMaxSigma = 10;

std::vector<float> gaussianKernel(float sigma) {
  // Sigma 1 gives radius 3 (7 taps); kMaxSigma 10 gives radius 30 (61 taps).
  const int radius = static_cast<int>(std::ceil(3 * sigma));
  std::vector<float> kernel(static_cast<std::size_t>(2 * radius + 1));
  double sum = 0;
  for (int i = -radius; i <= radius; ++i) sum += kernel[i + radius] = std::exp(-0.5f * i * i / (sigma * sigma));
  // Dividing by the double sum makes the weights add to 1, so a flat area blurs to itself and is
  // left unchanged.
  for (float& k : kernel) k = static_cast<float>(k / sum);
  return kernel;
}

// out[c] := the kernel's weighted sum of row(-radius)[c] .. row(radius)[c].
// The kernel is symmetric: each pair of rows shares one multiplication.
template <class Row>
void weightedSum(const std::vector<float>& kernel, Row row, float* out, int cols) {
  // The kernel always has 2 radius + 1 taps, so size / 2 is the radius.
  const int radius = static_cast<int>(kernel.size() / 2);
  const float* centre = row(0);
  for (int c = 0; c < cols; ++c) out[c] = kernel[radius] * centre[c];
  for (int k = 1; k <= radius; ++k) {
    const float weight = kernel[radius + k];
    const float* before = row(-k);
    const float* after = row(k);
    for (int c = 0; c < cols; ++c) out[c] += weight * (before[c] + after[c]);
  }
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
    // The first and last pixels are repeated radius times, so row(k) stays inside padded for every
    // k in [-radius, radius].
    std::fill(padded.begin(), padded.begin() + radius, in[0]);
    std::copy(in, in + cols, padded.begin() + radius);
    std::fill(padded.begin() + radius + cols, padded.end(), in[cols - 1]);
    const float* centre = padded.data() + radius;
    weightedSum(kernel, [&](int k) { return centre + k; }, scratch.data() + static_cast<std::ptrdiff_t>(r) * cols, cols);
  }
  for (int r = 0; r < rows; ++r) {
    float* out = dst[r];
    // Clamping the row index repeats the top and bottom rows, the vertical counterpart of the
    // padding.
    weightedSum(
        kernel, [&](int k) { return scratch.data() + static_cast<std::ptrdiff_t>(std::clamp(r + k, 0, rows - 1)) * cols; },
        out, cols);
    const float* original = src[r];
    // out holds the blur until here; original 100, blur 90 and amount 1 give 110.
    for (int c = 0; c < cols; ++c) out[c] = original[c] + amount * (original[c] - out[c]);
  }
}

}  // namespace quorel
