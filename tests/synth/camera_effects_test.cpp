// The camera effects on small planes: what the smear and the JPEG blocks do
// to a known picture.

#include "tools/synth/camera_effects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace quorel {

namespace synth {
namespace {

TEST(MotionBlur, SpreadsADotAlongTheDirectionKeepingItsLight) {
  struct Case {
    double degrees;
    int stepX, stepY;  // where the smear goes
  };
  for (const Case c : {Case{0, 1, 0}, Case{90, 0, 1}, Case{45, 1, 1}}) {
    const int w = 21, h = 21;
    std::vector<float> plane(w * h, 0.0f);
    plane[10 * w + 10] = 90.0f;
    motionBlur(plane, w, h, 6, c.degrees);
    EXPECT_NEAR(std::accumulate(plane.begin(), plane.end(), 0.0), 90.0, 1.0) << c.degrees;
    // Two pixels along the direction the dot is seen; as far across it, nothing.
    EXPECT_GT(plane[(10 + 2 * c.stepY) * w + 10 + 2 * c.stepX], 3.0f) << c.degrees;
    EXPECT_EQ(plane[(10 + 2 * c.stepX) * w + 10 - 2 * c.stepY], 0.0f) << c.degrees;
    EXPECT_EQ(plane[(10 + 6 * c.stepY) * w + 10 + 6 * c.stepX], 0.0f) << c.degrees;  // beyond half the length
  }
}

TEST(GaussianBlur, KeepsAFlatPlaneAndTheTotal) {
  const int w = 30, h = 20;
  std::vector<float> flat(w * h, 77.0f);
  gaussianBlur(flat, w, h, 2.0);
  for (const float v : flat) EXPECT_NEAR(v, 77.0f, 1e-4);
  std::vector<float> dot(w * h, 0.0f);
  dot[10 * w + 15] = 100.0f;
  gaussianBlur(dot, w, h, 1.5);
  EXPECT_NEAR(std::accumulate(dot.begin(), dot.end(), 0.0), 100.0, 1e-3);
  EXPECT_LT(dot[10 * w + 15], 10.0f);
}

// A smooth picture: a slanted ramp with a gentle bend.
std::vector<uint8_t> smoothPlane(int w, int h) {
  std::vector<uint8_t> plane(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      plane[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>(std::lround(40 + 2.5 * x + 1.2 * y + 0.02 * x * y));
  return plane;
}

TEST(JpegBlocks, LowQualityMakesStepsAtBlockEdges) {
  const int w = 64, h = 40;
  std::vector<uint8_t> plane = smoothPlane(w, h);
  const std::vector<uint8_t> original = plane;
  jpegBlocks(plane, w, h, 10, 0, 255);
  // Second differences along the rows: near 0 in a smooth picture, larger
  // where one block's approximation meets the next.
  double atEdges = 0, inside = 0;
  int edgeCount = 0, insideCount = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 1; x + 1 < w; ++x) {
      const size_t i = static_cast<size_t>(y) * w + x;
      const double bend = std::abs((plane[i + 1] - plane[i]) - (plane[i] - plane[i - 1]));
      const bool edge = (x + 1) % 8 == 0 || x % 8 == 0;
      (edge ? atEdges : inside) += bend;
      ++(edge ? edgeCount : insideCount);
    }
  EXPECT_GT(atEdges / edgeCount, 2 * inside / insideCount);
  EXPECT_NE(plane, original);
}

TEST(JpegBlocks, FlatAndHighQualityPlanesSurviveAndValuesStayInRange) {
  // A plane of odd size: partial blocks at the right and bottom.
  const int w = 13, h = 10;
  // A flat plane keeps only its mean, moved by at most half the mean's
  // quantisation step (16 at quality 50, a DC step of 16 / 8 grey levels).
  std::vector<uint8_t> flat(static_cast<size_t>(w) * h, 101);
  jpegBlocks(flat, w, h, 50, 0, 255);
  for (const uint8_t v : flat) EXPECT_EQ(v, flat[0]);
  EXPECT_LE(std::abs(flat[0] - 101), 1);

  std::vector<uint8_t> plane = smoothPlane(w, h);
  const std::vector<uint8_t> original = plane;
  jpegBlocks(plane, w, h, 100, 0, 255);
  for (size_t i = 0; i < plane.size(); ++i) EXPECT_LE(std::abs(plane[i] - original[i]), 1) << i;

  std::vector<uint8_t> harsh(static_cast<size_t>(w) * h);
  for (size_t i = 0; i < harsh.size(); ++i) harsh[i] = (i % 2) != 0 ? 255 : 0;
  jpegBlocks(harsh, w, h, 20, 16, 235);
  EXPECT_GE(*std::min_element(harsh.begin(), harsh.end()), 16);
  EXPECT_LE(*std::max_element(harsh.begin(), harsh.end()), 235);
}

}  // namespace
}  // namespace synth

}  // namespace quorel
