#include "detect/half_size.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quorel {

namespace {

constexpr int kRows = 48, kCols = 64;
const Imath::V2f kCorner(30.3f, 25.6f);

// A checkerboard X-corner at kCorner, its edges at angles a1 and a2 (radians)
// through it, softened by a Gaussian of sigma px (erf of the signed distance
// to each edge); levels 28 and 228. Pixel centres at integer coordinates.
cImage<float> softCorner(double a1, double a2, double sigma) {
  cImage<float> image(kRows, kCols);
  for (int y = 0; y < kRows; ++y)
    for (int x = 0; x < kCols; ++x) {
      const double dx = x - kCorner.x, dy = y - kCorner.y;
      const double d1 = -std::sin(a1) * dx + std::cos(a1) * dy, d2 = -std::sin(a2) * dx + std::cos(a2) * dy;
      const double s = sigma * std::sqrt(2.0);
      *image.address(y, x) = static_cast<float>(128 + 100 * std::erf(d1 / s) * std::erf(d2 / s));
    }
  return image;
}

}  // namespace

TEST(RefineXCorner, FindsTheCornerOfASoftenedImage) {
  struct Case {
    double a1, a2, sigma;  // degrees, degrees, px
    Imath::V2f offset;     // of the start from the corner
  };
  const Case cases[] = {
      {0, 90, 0.4, {1.3f, -0.9f}},  {20, 95, 1.5, {-1.2f, 1.1f}}, {20, 95, 3, {1.4f, 1.4f}},
      {-35, 40, 2.5, {0.2f, -1.5f}}, {10, 60, 2, {-0.9f, -0.7f}},  // a steep perspective: 50 degrees apart
  };
  // Pixels sample the corner off its centre, and the window is cut at whole
  // pixels: a few hundredths of a pixel remain.
  for (const Case& c : cases) {
    const double rad = M_PI / 180;
    const cImage<float> image = softCorner(c.a1 * rad, c.a2 * rad, c.sigma);
    const std::optional<Imath::V2f> at = refineXCorner(image, kCorner + c.offset);
    ASSERT_TRUE(at.has_value()) << c.a1 << " " << c.a2 << " " << c.sigma;
    EXPECT_LT((*at - kCorner).length(), 0.07f) << c.a1 << " " << c.a2 << " " << c.sigma;
  }
}

TEST(RefineXCorner, NoCornerNoPoint) {
  const cImage<float> corner = softCorner(0, M_PI / 2, 1.5);
  cImage<float> edge(kRows, kCols), flat(kRows, kCols);
  flat = 90.0f;
  for (int y = 0; y < kRows; ++y)
    for (int x = 0; x < kCols; ++x) *edge.address(y, x) = static_cast<float>(128 + 100 * std::erf((x - 30.3) / 2));
  EXPECT_FALSE(refineXCorner(edge, kCorner));  // one gradient direction
  EXPECT_FALSE(refineXCorner(flat, kCorner));
  // The window (radius 7, one more for the differences) must lie inside.
  EXPECT_FALSE(refineXCorner(corner, {7.4f, 25}));
  EXPECT_TRUE(refineXCorner(corner, {kCorner.x - 1, kCorner.y}));
  // A start farther than 2 px along an edge wanders too far to trust.
  EXPECT_FALSE(refineXCorner(corner, {kCorner.x + 3.5f, kCorner.y}));
}

TEST(HalveImage, MeansOfTwoByTwoBlocksOddEdgeDropped) {
  cImage<float> src(5, 7), half;
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) *src.address(y, x) = static_cast<float>(10 * y + x);
  halveImage(src, half);
  ASSERT_EQ(half.height(), 2);
  ASSERT_EQ(half.width(), 3);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_FLOAT_EQ(*half.address(y, x), 10 * (2 * y + 0.5f) + 2 * x + 0.5f);
  // The half's pixel centres land on the centres of the blocks they cover.
  EXPECT_EQ(fullSizePosition({1, 0}), Imath::V2f(2.5f, 0.5f));
}

}  // namespace quorel
