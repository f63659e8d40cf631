#include "scan/fusion/harmonic_fill.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "scan/fusion/fused_volume.h"

namespace quorel {

namespace {

constexpr float kFree = std::numeric_limits<float>::quiet_NaN();

// A bar along x through the middle of the grid, `width` voxels across.
Grid<float> bar(int32_t side, int32_t width) {
  Grid<float> solid(side, 0.0f);
  for (int32_t k = 0; k < width; ++k)
    for (int32_t j = 0; j < width; ++j)
      for (int32_t i = 0; i < side; ++i) solid.at(i, j, k) = 1.0f;
  return solid;
}

}  // namespace

// Between two fixed ends, and with nothing drawn across the carved space
// round the bar, the smoothest field is the straight ramp between them.
TEST(HarmonicFill, BarBetweenFixedEndsRampsLinearly) {
  const int32_t side = 24, width = 3;
  const Grid<float> solid = bar(side, width);
  Grid<float> fixed(side, kFree);
  for (int32_t k = 0; k < width; ++k)
    for (int32_t j = 0; j < width; ++j) {
      fixed.at(0, j, k) = 0.0f;
      fixed.at(side - 1, j, k) = 23.0f;
    }
  HarmonicFill fill(solid, fixed);
  while (fill.iterate(50)) ASSERT_LT(fill.iterations(), 2000);
  const Grid<float> values = fill.values();
  for (int32_t i = 0; i < side; ++i)
    for (int32_t j = 0; j < width; ++j) EXPECT_NEAR(values.at(i, j, 1), static_cast<float>(i), 0.05f) << i;
  EXPECT_EQ(values.at(5, 10, 10), 0.0f);  // carved space holds nothing
}

// A part of the solid without a fixed voxel has nothing to follow: it keeps
// the mean of the fixed values, and the part that has them is unaffected.
TEST(HarmonicFill, PartWithoutFixedVoxelsKeepsTheirMean) {
  Grid<float> solid(10, 0.0f);
  Grid<float> fixed(10, kFree);
  for (int32_t i = 0; i < 4; ++i) solid.at(i, 0, 0) = solid.at(i, 5, 5) = 1.0f;
  fixed.at(0, 0, 0) = 2.0f;
  fixed.at(3, 0, 0) = 6.0f;
  HarmonicFill fill(solid, fixed);
  while (fill.iterate(10)) ASSERT_LT(fill.iterations(), 100);
  const Grid<float> values = fill.values();
  EXPECT_NEAR(values.at(1, 0, 0), 10.0f / 3, 1e-3f);
  EXPECT_NEAR(values.at(2, 5, 5), 4.0f, 1e-3f);
}

// Depth into a solid box: half a voxel at its faces (whole voxels beside
// carved space), then a voxel per step inwards; the page under it is no
// free space, so the depth grows from the sides and top only.
TEST(HullDepth, BoxOnThePageIsDeepFromItsSidesAndTop) {
  const int32_t side = 20;
  Grid<float> solid(side, 0.0f);
  for (int32_t k = 0; k < 10; ++k)
    for (int32_t j = 4; j < 16; ++j)
      for (int32_t i = 4; i < 16; ++i) solid.at(i, j, k) = 1.0f;
  solid.at(4, 4, 9) = 0.25f;  // a corner the refinement carved in part
  const Grid<float> depth = hullDepth(solid);
  EXPECT_EQ(depth.at(0, 0, 0), kCarvedDepth);
  EXPECT_FLOAT_EQ(depth.at(4, 10, 5), 0.5f);
  EXPECT_FLOAT_EQ(depth.at(7, 10, 5), 3.5f);
  EXPECT_FLOAT_EQ(depth.at(10, 10, 9), 0.5f);
  EXPECT_FLOAT_EQ(depth.at(10, 10, 0), 5.5f);  // the nearest carved space is at the sides
  EXPECT_FLOAT_EQ(depth.at(4, 4, 9), -0.25f);
}

}  // namespace quorel
