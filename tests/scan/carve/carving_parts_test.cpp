// The mesh pass in steps carves the hull a few frames at a time: carving
// with the frames in parts, one part after the other, leaves the hull that
// carving with all of them at once leaves, voxel for voxel, wherever the
// parts end (also across the carving's own batches of frames).

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "scan/carve/carved_hull.h"
#include "scan/pipeline/mesh_cursor.h"
#include "scan/store_streams.h"
#include "tools/synth/synth_scan.h"

namespace quorel {

namespace {

constexpr int32_t kSide = 40;

// Every voxel's state: solid, and solid seen over the page.
std::vector<int> voxelStates(const CarvedHull& hull) {
  std::vector<int> states;
  for (int32_t k = 0; k < kSide; ++k)
    for (int32_t j = 0; j < kSide; ++j)
      for (int32_t i = 0; i < kSide; ++i)
        states.push_back((hull.solid(i, j, k) ? 1 : 0) + (hull.seenOverPage(i, j, k) ? 2 : 0));
  return states;
}

// Frames of a sphere round the page, a few of them twice, as a bin may
// hold a frame taken from one side again: more than one batch of the
// carving.
struct CarvingFrames {
  std::vector<StoredFrame> frames;
  std::vector<int32_t> order;
  StreamShape shape;
};

const CarvingFrames& sphereFrames() {
  static const CarvingFrames made = [] {
    synth::SynthScan job;
    job.scan.frames = 40;
    job.scan.width = 160;
    job.scan.height = 120;
    job.render.supersample = 1;
    job.object.kind = synth::ObjectKind::Sphere;
    CarvingFrames f{{}, {0,  5,  10, 15, 20, 25, 30, 35, 1,  6,  11, 16, 21, 26, 31, 36, 2,  7,  12, 17, 22, 27,
                         32, 37, 3,  8,  13, 18, 23, 28, 33, 38, 4,  9,  14, 19, 24, 29, 34, 39, 0,  20, 3},
                    StreamShape{job.scan.width, job.scan.height, false}};
    for (int i = 0; i < job.scan.frames; ++i) f.frames.push_back(storedFrameOf(renderedFrame(job, i)));
    return f;
  }();
  return made;
}

// Every voxel's solid share.
std::vector<float> solidParts(const CarvedHull& hull) {
  std::vector<float> parts;
  for (int32_t k = 0; k < kSide; ++k)
    for (int32_t j = 0; j < kSide; ++j)
      for (int32_t i = 0; i < kSide; ++i) parts.push_back(hull.solidPart(i, j, k));
  return parts;
}

TEST(CarvingParts, CarvingInPartsLeavesTheHullOfOneCarving) {
  const std::vector<StoredFrame>& frames = sphereFrames().frames;
  const std::vector<int32_t>& order = sphereFrames().order;
  const StreamShape& shape = sphereFrames().shape;
  const CubePlacement cube;

  CarvedHull whole(cube, kSide);
  carveFrames(whole, frames, order, shape);
  const std::vector<int> wholeStates = voxelStates(whole);
  const auto solid = std::count_if(wholeStates.begin(), wholeStates.end(), [](int s) { return s & 1; });
  ASSERT_GT(solid, 0);
  ASSERT_LT(whole.solidShare(), 0.6) << "the frames must carve for the comparison to mean anything";

  for (const std::size_t part : {std::size_t{1}, std::size_t{2}, std::size_t{7}, std::size_t{33}}) {
    SCOPED_TRACE(part);
    CarvedHull inParts(cube, kSide);
    for (std::size_t first = 0; first < order.size(); first += part) {
      const auto begin = order.begin() + static_cast<std::ptrdiff_t>(first);
      const auto end = order.begin() + static_cast<std::ptrdiff_t>(std::min(order.size(), first + part));
      carveFrames(inParts, frames, std::vector<int32_t>(begin, end), shape);
    }
    EXPECT_TRUE(voxelStates(inParts) == wholeStates);
    EXPECT_EQ(inParts.solidShare(), whole.solidShare());
    EXPECT_EQ(inParts.lowestElevation(), whole.lowestElevation());
  }
}

TEST(CarvingParts, RefiningInPartsGivesTheRefinementOfOneCall) {
  const CarvingFrames& f = sphereFrames();
  CarvedHull whole(CubePlacement{}, kSide);
  carveFrames(whole, f.frames, f.order, f.shape);
  EXPECT_FALSE(whole.refine());
  const std::vector<float> wholeParts = solidParts(whole);
  const auto partial = std::count_if(wholeParts.begin(), wholeParts.end(), [](float p) { return p > 0 && p < 1; });
  ASSERT_GT(partial, 0) << "the refinement must carve within some voxels for the comparison to mean anything";

  for (const std::size_t part : {std::size_t{1}, std::size_t{5}, std::size_t{16}, f.order.size() - 1}) {
    SCOPED_TRACE(part);
    CarvedHull inParts(CubePlacement{}, kSide);
    carveFrames(inParts, f.frames, f.order, f.shape);
    std::size_t calls = 1;
    while (inParts.refine(part)) ++calls;
    EXPECT_EQ(calls, (f.order.size() + part - 1) / part);
    EXPECT_TRUE(solidParts(inParts) == wholeParts);
  }
}

TEST(CarvingParts, CarvingAfterRefiningRefinesTheWholeHullAgain) {
  const CarvingFrames& f = sphereFrames();
  CarvedHull whole(CubePlacement{}, kSide);
  carveFrames(whole, f.frames, f.order, f.shape);
  whole.refine();

  const auto middle = f.order.begin() + static_cast<std::ptrdiff_t>(f.order.size() / 2);
  CarvedHull twice(CubePlacement{}, kSide);
  carveFrames(twice, f.frames, std::vector<int32_t>(f.order.begin(), middle), f.shape);
  twice.refine();
  carveFrames(twice, f.frames, std::vector<int32_t>(middle, f.order.end()), f.shape);
  twice.refine();
  EXPECT_TRUE(solidParts(twice) == solidParts(whole));
}

}  // namespace

}  // namespace quorel
