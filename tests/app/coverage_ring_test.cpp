// The coverage ring's model: its segments are the store's angle bins, and
// every segment's middle maps back to its own bin.

#include <gtest/gtest.h>

#include "app/status/coverage_ring.h"

namespace quorel {

namespace {

TEST(CoverageRing, HoldsTheFramesOfEachOfTheStoresBins) {
  AngleBins bins;
  for (int32_t frame = 0; frame < 8; ++frame) bins.add(3, frame);  // a full bin
  bins.add(200, 8);
  bins.add(200, 9);
  bins.add(255, 10);
  const CoverageRing ring = coverageOf(bins, 200);
  for (int32_t b = 0; b < kAngleBinCount; ++b)
    EXPECT_EQ(ring.frames[static_cast<std::size_t>(b)], static_cast<int32_t>(bins[b].size())) << b;
  EXPECT_EQ(ring.currentBin, 200);
  EXPECT_EQ(fillOf(ring.frames[3]), BinFill::Full);
  EXPECT_EQ(fillOf(ring.frames[200]), BinFill::Partial);
  EXPECT_EQ(fillOf(ring.frames[255]), BinFill::Partial);
  EXPECT_EQ(fillOf(ring.frames[4]), BinFill::Empty);
  // A bin out of range marks no camera, rather than a segment that is not there.
  EXPECT_EQ(coverageOf(bins, 256).currentBin, -1);
  EXPECT_EQ(coverageOf(bins, -5).currentBin, -1);
}

TEST(CoverageRing, EverySegmentsMiddleLiesInItsOwnBin) {
  const std::optional<RingPlacement> ring = ringPlacement(1280, 960, 26);
  ASSERT_TRUE(ring.has_value());
  const float middle = (ring->inner + ring->outer) / 2;
  for (int32_t b = 0; b < kAngleBinCount; ++b)
    EXPECT_EQ(binAt(*ring, ringPoint(*ring, static_cast<float>(b) + 0.5f, middle)), b);
  // Bin 0 at the top, the bins going clockwise: a quarter turn is at the right.
  EXPECT_GT(ringPoint(*ring, 0.5f, middle).y, ring->centre.y + middle * 0.99f);
  EXPECT_GT(ringPoint(*ring, 64.0f, middle).x, ring->centre.x + middle * 0.99f);
  // The hole in the middle and the outside belong to no bin.
  EXPECT_EQ(binAt(*ring, ring->centre), -1);
  EXPECT_EQ(binAt(*ring, ringPoint(*ring, 10.5f, ring->outer + 2)), -1);
}

TEST(CoverageRing, StandsInTheBottomLeftCornerAboveTheStatusStrip) {
  struct Window {
    int32_t width, height;
  };
  for (const Window& w : {Window{1280, 960}, Window{640, 480}, Window{300, 1000}}) {
    const std::optional<RingPlacement> ring = ringPlacement(w.width, w.height, 26);
    ASSERT_TRUE(ring.has_value()) << w.width << " x " << w.height;
    EXPECT_GE(ring->centre.x - ring->outer, 0.0f);
    EXPECT_LE(ring->centre.x + ring->outer, static_cast<float>(w.width));
    EXPECT_GE(ring->centre.y - ring->outer, 26.0f);
    EXPECT_LT(ring->inner, ring->outer);
  }
  // Too small a window for a ring that can be told apart: none.
  EXPECT_FALSE(ringPlacement(1280, 100, 26).has_value());
  EXPECT_FALSE(ringPlacement(40, 960, 26).has_value());
  EXPECT_FALSE(ringPlacement(0, 0, 26).has_value());
}

}  // namespace

}  // namespace quorel
