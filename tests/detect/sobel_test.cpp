/*
 * Checks the Sobel kernels and filters against hand-worked numbers. sobelKernels and
 * sobelKernels16 build a pair of separable one-column kernels, one per axis, and assert on bad
 * sizes or orders. sobelDerivative and sobelDerivative16 apply them to a whole image, border band
 * included. sobelGradients and sobelGradients16 give x and y together through a kept SobelRows
 * scratch. Each of these must match the two single derivatives bit for bit, in float and in 16
 * bits, where sums wrap.
 */
#include "detect/sobel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace quorel {

namespace {

// Kernels are one column wide, so size() is the tap count; widening to double lets float and short
// kernels be compared with one expected list.
template <class T>
std::vector<double> values(const cImage<T>& kernel) {
  EXPECT_EQ(kernel.width(), 1);
  return std::vector<double>(kernel.dataPtr(), kernel.dataPtr() + kernel.size());
}

struct KernelCase {
  int dx, dy, ksize;
  bool normalize;
  std::vector<double> kx, ky;
};

}  // namespace

TEST(SobelTest, KernelCoefficients) {
  const KernelCase cases[] = {
      {1, 0, 3, false, {-1, 0, 1}, {1, 2, 1}},
      {0, 1, 3, false, {1, 2, 1}, {-1, 0, 1}},
      {2, 0, 3, false, {1, -2, 1}, {1, 2, 1}},
      {1, 1, 3, false, {-1, 0, 1}, {-1, 0, 1}},
      {1, 0, 5, false, {-1, -2, 0, 2, 1}, {1, 4, 6, 4, 1}},
      {1, 0, 1, false, {-1, 0, 1}, {1}},  // size 1 means 3 along the differentiated axis
      {1, 0, 3, true, {-0.5, 0, 0.5}, {0.25, 0.5, 0.25}},
  };
  // Normalising scales each kernel by 2^-(ksize - order - 1): for dx 1, ksize 3, x gets 1/2 and y
  // (order 0) gets 1/4.
  for (const KernelCase& c : cases) {
    cImage<float> kx, ky;
    sobelKernels(kx, ky, c.dx, c.dy, c.ksize, c.normalize);
    EXPECT_EQ(values(kx), c.kx) << c.dx << c.dy << c.ksize;
    EXPECT_EQ(values(ky), c.ky) << c.dx << c.dy << c.ksize;
  }
}

TEST(SobelTest, SixteenBitNormalisationTruncatesTheScale) {
  cImage<short> kx, ky;
  sobelKernels16(kx, ky, 1, 0, 3, true);  // factors 1/2 and 1/4 become 0
  EXPECT_EQ(values(kx), (std::vector<double>{0, 0, 0}));
  EXPECT_EQ(values(ky), (std::vector<double>{0, 0, 0}));
  sobelKernels16(kx, ky, 2, 0, 3, true);  // K - order - 1 = 0: factor 1
  EXPECT_EQ(values(kx), (std::vector<double>{1, -2, 1}));
}

TEST(SobelDeathTest, BadSizesAndOrdersAssert) {
  struct Case {
    int dx, dy, ksize;
    const char* check;  // the part of the failed assertion that names the broken rule
  };
  // The check strings are regular expressions matched against the death message, hence the escaped
  // "+".
  const Case cases[] = {{1, 0, 4, "ksize % 2 == 1"}, {1, 0, 33, "ksize <= kMaxKernelSize"},
                        {1, 0, -1, "ksize >= 1"},    {0, 0, 3, "dx \\+ dy > 0"},
                        {-1, 1, 3, "dx >= 0"},       {3, 0, 3, "sizeX > dx"}};
  for (const Case& c : cases) {
    cImage<float> kx, ky;
    EXPECT_DEATH(sobelKernels(kx, ky, c.dx, c.dy, c.ksize, false), c.check) << c.dx << c.dy << c.ksize;
  }
}

TEST(SobelTest, UniformImageShowsTheBorderBand) {
  // gx of a uniform image: 0 inside and in the top/bottom band (row pass of
  // -1 0 1), 4v in the left/right band (column pass 1 2 1 of the source), v
  // in the corners; the band is 3 pixels wide for aperture 3.
  constexpr int kSize = 20;
  cImage<float> src(kSize, kSize), gx;
  src = 10.0f;
  sobelDerivative(src, gx, 1, 0, 3);
  struct Probe {
    int row, col;
    float expected;
  };
  // For kSize 20 the bands are columns 0-2 and 17-19; probes at 16 and 3 sit just inside, pinning
  // the band's width from both sides.
  const Probe probes[] = {{10, 10, 0}, {1, 10, 0},  {10, 1, 40}, {1, 1, 10}, {10, 17, 40}, {10, 16, 0},
                          {17, 10, 0}, {16, 2, 40}, {2, 2, 10},  {3, 3, 0},  {18, 18, 10}, {3, 2, 40}};
  for (const Probe& p : probes) EXPECT_EQ(*gx.address(p.row, p.col), p.expected) << p.row << "," << p.col;
}

TEST(SobelTest, RampDerivativeAndCorrelationDirection) {
  cImage<float> src(12, 12), gx, gy;
  for (int r = 0; r < 12; ++r)
    for (int c = 0; c < 12; ++c) *src.address(r, c) = static_cast<float>(3 * c - r);
  sobelDerivative(src, gx, 1, 0, 3);
  sobelDerivative(src, gy, 0, 1, 3);
  // Interior: (src(c+1) - src(c-1)) * (1 + 2 + 1).
  EXPECT_EQ(*gx.address(5, 6), 24);
  // The ramp falls by 1 per row, so (-1 - 1) * 4 = -8. The negative sign shows the kernel weights
  // the next row positively, as a correlation.
  EXPECT_EQ(*gy.address(5, 6), -8);
}

TEST(SobelTest, FloatAndSixteenBitAgreeUntilTheSumsWrap) {
  constexpr int kRows = 24, kCols = 30;
  cImage<float> f(kRows, kCols), fx;
  cImage<short> s(kRows, kCols), sx;
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kCols; ++c) {
      // Values stay in 0..255, so no 3-tap sum, at most 4 * 255 * 2, can overflow a short, and
      // both paths must agree exactly.
      const int v = (r * 37 + c * c * 11) % 256;
      *f.address(r, c) = static_cast<float>(v);
      *s.address(r, c) = static_cast<short>(v);
    }
  for (auto [dx, dy] : {std::pair{1, 0}, std::pair{0, 1}}) {
    sobelDerivative(f, fx, dx, dy, 3);
    sobelDerivative16(s, sx, dx, dy, 3);
    for (int i = 0; i < kRows * kCols; ++i) ASSERT_EQ(fx.dataPtr()[i], sx.dataPtr()[i]) << i;
  }
  // A step of 20000 gives 80000 in float and 80000 - 65536 in 16 bits.
  s = 0;
  f = 0;
  for (int r = 0; r < kRows; ++r)
    for (int c = 15; c < kCols; ++c) *s.address(r, c) = 20000, *f.address(r, c) = 20000;
  sobelDerivative(f, fx, 1, 0, 3);
  sobelDerivative16(s, sx, 1, 0, 3);
  // At column 14 the left neighbour is 0 and the right one 20000, so 20000 * (1 + 2 + 1) = 80000.
  EXPECT_EQ(*fx.address(10, 14), 80000);
  // That is 14464 after wrapping modulo 65536.
  EXPECT_EQ(*sx.address(10, 14), 80000 - 65536);
}

TEST(SobelDeathTest, SepFilterNeedsKernels) {
  cImage<float> src(5, 5), dst, kx, ky;
  // Empty kernels fail the validity assertion before any filtering.
  EXPECT_DEATH(sepFilter(src, dst, kx, ky), "kx.isValid\\(\\)");
}

TEST(SobelTest, GradientPairIsBothDerivativesBitForBit) {
  // Shapes with and without a column pass or interior columns; values that
  // are not integers (as a stretched frame's), and ones whose sums round,
  // overflow or are not numbers. One kept scratch serves every shape.
  struct Case {
    int rows, cols;
    bool special;
  };
  const Case cases[] = {{24, 30, false}, {24, 30, true}, {30, 24, false}, {7, 9, false}, {6, 9, true},
                        {9, 6, false},   {4, 2, false},  {1, 1, false},   {12, 3, true}, {3, 12, false}};
  // Declared once outside the loop, so each shape reuses buffers sized by the shapes before it;
  // stale rows must not change any result.
  SobelRows<float> scratch;
  SobelRows<short> scratch16;
  for (const Case& c : cases) {
    cImage<float> src(c.rows, c.cols), gx, gy, wantX, wantY;
    cImage<short> src16(c.rows, c.cols), gx16, gy16, wantX16, wantY16;
    for (int i = 0; i < c.rows * c.cols; ++i) {
      // The 1e-6 term disturbs the low bits, so rounding differences between the two paths would
      // show.
      src.dataPtr()[i] = 17.0f + static_cast<float>((i * 7919) % 251) * 1.3607f + 1e-6f * static_cast<float>(i % 5);
      src16.dataPtr()[i] = static_cast<short>((i * 7919) % 65536 - 32768);  // sums wrap
    }
    if (c.special) {
      const float specials[] = {-0.0f, INFINITY, NAN, 1e-40f, 3.0e38f, 3.0e38f, -3.0e38f, 16777217.0f, 0.1f};
      // Positions are scattered by k * 37 modulo the pixel count; in small images some coincide
      // and the later special wins.
      for (int k = 0; k < 9; ++k) src.dataPtr()[(k * 37) % (c.rows * c.cols)] = specials[k];
    }
    sobelGradients(src, gx, gy, scratch);
    sobelDerivative(src, wantX, 1, 0, 3);
    sobelDerivative(src, wantY, 0, 1, 3);
    sobelGradients16(src16, gx16, gy16, scratch16);
    sobelDerivative16(src16, wantX16, 1, 0, 3);
    sobelDerivative16(src16, wantY16, 0, 1, 3);
    const std::string shape = std::to_string(c.rows) + " x " + std::to_string(c.cols);
    ASSERT_EQ(gx.height(), c.rows) << shape;
    ASSERT_EQ(gy.width(), c.cols) << shape;
    // memcmp rather than ==: NaN never equals itself and -0 equals +0, so only a byte comparison
    // proves the same bits.
    EXPECT_EQ(std::memcmp(gx.dataPtr(), wantX.dataPtr(), gx.byteSize()), 0) << shape;
    EXPECT_EQ(std::memcmp(gy.dataPtr(), wantY.dataPtr(), gy.byteSize()), 0) << shape;
    EXPECT_EQ(std::memcmp(gx16.dataPtr(), wantX16.dataPtr(), gx16.byteSize()), 0) << shape;
    EXPECT_EQ(std::memcmp(gy16.dataPtr(), wantY16.dataPtr(), gy16.byteSize()), 0) << shape;
  }
}

}  // namespace quorel
