/*
 * Applies camera degradations to single image planes in place. A separable Gaussian blur uses a
 * normalised kernel, and a motion smear averages bilinear samples along a segment. JPEG-like
 * quantisation sends each 8 x 8 block through an orthonormal DCT, rounds the coefficients to
 * multiples of a quality-scaled table, and transforms back.
 */
#include "tools/synth/camera_effects.h"
#include "quorel/numbers.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace quorel {

namespace synth {
namespace {

constexpr double kBlurReach = 3.0;  // Gaussian kernel radius in sigmas
constexpr int kBlock = 8;           // JPEG block edge, pixels

std::vector<float> gaussianKernel(double sigma) {
  // The kernel reaches ceil(3 sigma) on each side and is normalised to sum 1, so flat areas keep
  // their level; sigma 1 gives radius 3 and 7 taps.
  const int radius = static_cast<int>(std::ceil(sigma * kBlurReach));
  std::vector<float> kernel(2 * radius + 1);
  double sum = 0.0;
  for (int i = -radius; i <= radius; ++i)
    sum += kernel[i + radius] = static_cast<float>(std::exp(-0.5 * i * i / (sigma * sigma)));
  for (auto& k : kernel) k = static_cast<float>(k / sum);
  return kernel;
}

// One pass of the separable blur.
void blurPass(std::vector<float>& plane, int w, int h, const std::vector<float>& kernel, bool alongRows) {
  const int radius = static_cast<int>(kernel.size() / 2);
  const int length = alongRows ? w : h, lines = alongRows ? h : w;
  // Along rows, the elements of one line are adjacent and lines lie w apart; for columns it is the
  // reverse, so one loop serves both passes.
  const size_t stride = alongRows ? 1 : static_cast<size_t>(w), lineStride = alongRows ? static_cast<size_t>(w) : 1;
  // Each line is copied first, because results overwrite the plane while later taps still need the
  // unblurred values.
  std::vector<float> line(length);
  for (int l = 0; l < lines; ++l) {
    float* base = plane.data() + l * lineStride;
    for (int i = 0; i < length; ++i) line[i] = base[i * stride];
    for (int i = 0; i < length; ++i) {
      float acc = 0.0f;
      for (int k = -radius; k <= radius; ++k) acc += kernel[k + radius] * line[std::clamp(i + k, 0, length - 1)];
      base[i * stride] = acc;
    }
  }
}

float bilinearClamped(const std::vector<float>& plane, int w, int h, double x, double y) {
  x = std::clamp(x, 0.0, w - 1.0);
  y = std::clamp(y, 0.0, h - 1.0);
  // After clamping, x can be exactly w - 1, so x0 and x1 are both held at the last column and
  // never index past the row.
  const int x0 = std::min(static_cast<int>(x), w - 1), y0 = std::min(static_cast<int>(y), h - 1);
  const int x1 = std::min(x0 + 1, w - 1), y1 = std::min(y0 + 1, h - 1);
  const double fx = x - x0, fy = y - y0;
  const auto at = [&](int xx, int yy) { return static_cast<double>(plane[static_cast<size_t>(yy) * w + xx]); };
  return static_cast<float>((1 - fy) * ((1 - fx) * at(x0, y0) + fx * at(x1, y0)) +
                            fy * ((1 - fx) * at(x0, y1) + fx * at(x1, y1)));
}

// The standard luminance quantisation table scaled to a quality as the
// reference encoder does it.
std::array<int, kBlock * kBlock> quantTable(int quality) {
  static constexpr int kLuminance[kBlock * kBlock] = {
      16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,  14, 13, 16, 24, 40,  57,
      69, 56, 14, 17, 22,  29,  51,  87,  80, 62, 18, 22, 37,  56,  68,  109, 103, 77, 24, 35, 55, 64,
      81, 104, 113, 92, 49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
  // Quality below 50 enlarges the table, 50 leaves it unchanged, and higher values shrink it.
  // Quality 40 gives scale 125, so an entry of 16 becomes (16 * 125 + 50) / 100 = 20. Clamping
  // keeps every step in 1..255.
  const int scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
  std::array<int, kBlock * kBlock> table{};
  for (int i = 0; i < kBlock * kBlock; ++i) table[i] = std::clamp((kLuminance[i] * scale + 50) / 100, 1, 255);
  return table;
}

// basis[u][x] = c(u) / 2 * cos((2x + 1) u pi / 16): the orthonormal 8-point DCT.
std::array<std::array<double, kBlock>, kBlock> dctBasis() {
  std::array<std::array<double, kBlock>, kBlock> basis{};
  for (int u = 0; u < kBlock; ++u)
    for (int x = 0; x < kBlock; ++x)
      basis[u][x] = (u == 0 ? std::sqrt(0.125) : 0.5) * std::cos((2 * x + 1) * u * kPi / 16);
  return basis;
}

using Block = std::array<std::array<double, kBlock>, kBlock>;

// out := B in B^T (forward) or B^T in B (inverse).
Block transform(const Block& in, const Block& basis, bool forward) {
  Block half{}, out{};
  for (int i = 0; i < kBlock; ++i)
    for (int j = 0; j < kBlock; ++j)
      for (int k = 0; k < kBlock; ++k) half[i][j] += (forward ? basis[i][k] : basis[k][i]) * in[k][j];
  for (int i = 0; i < kBlock; ++i)
    for (int j = 0; j < kBlock; ++j)
      for (int k = 0; k < kBlock; ++k) out[i][j] += half[i][k] * (forward ? basis[j][k] : basis[k][j]);
  return out;
}

}  // namespace

void gaussianBlur(std::vector<float>& plane, int width, int height, double sigma) {
  const auto kernel = gaussianKernel(sigma);
  blurPass(plane, width, height, kernel, true);
  blurPass(plane, width, height, kernel, false);
}

void motionBlur(std::vector<float>& plane, int width, int height, double length, double degrees) {
  const double a = radians(degrees);
  const double dx = std::cos(a), dy = std::sin(a);
  // Samples half a pixel apart or closer, so that the smear has no gaps.
  const int samples = 2 * static_cast<int>(std::ceil(length)) + 1;
  // The smear reads from this unchanged copy, so already smeared pixels never feed their
  // neighbours.
  const std::vector<float> source = plane;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      double sum = 0;
      for (int s = 0; s < samples; ++s) {
        const double t = length * (static_cast<double>(s) / (samples - 1) - 0.5);
        sum += bilinearClamped(source, width, height, x + t * dx, y + t * dy);
      }
      plane[static_cast<size_t>(y) * width + x] = static_cast<float>(sum / samples);
    }
}

void jpegBlocks(std::vector<uint8_t>& plane, int width, int height, int quality, uint8_t lo, uint8_t hi) {
  const auto table = quantTable(quality);
  // The basis does not depend on quality, so it is built once and kept, while the table is rebuilt
  // on each call.
  static const Block basis = dctBasis();
  for (int by = 0; by < height; by += kBlock)
    for (int bx = 0; bx < width; bx += kBlock) {
      // A partial block at the right or bottom edge repeats its last pixel, as encoders pad.
      Block block{};
      for (int y = 0; y < kBlock; ++y)
        for (int x = 0; x < kBlock; ++x)
          block[y][x] = plane[static_cast<size_t>(std::min(by + y, height - 1)) * width + std::min(bx + x, width - 1)] -
                        128.0;
      // Samples were centred on zero by subtracting 128 before the transform, and 128 is added
      // back after decoding.
      Block coefficients = transform(block, basis, true);
      for (int v = 0; v < kBlock; ++v)
        for (int u = 0; u < kBlock; ++u) {
          const double q = table[v * kBlock + u];
          // Rounding to the nearest multiple of the table step is where detail is lost. With q 20,
          // a coefficient of 31 becomes 40 and 29 becomes 20.
          coefficients[v][u] = std::round(coefficients[v][u] / q) * q;
        }
      const Block decoded = transform(coefficients, basis, false);
      // Only pixels inside the plane are written back; the padded part of an edge block is
      // dropped.
      for (int y = 0; y < kBlock && by + y < height; ++y)
        for (int x = 0; x < kBlock && bx + x < width; ++x)
          plane[static_cast<size_t>(by + y) * width + bx + x] =
              static_cast<uint8_t>(std::clamp(std::lround(decoded[y][x] + 128.0), long{lo}, long{hi}));
    }
}

}  // namespace synth

}  // namespace quorel
