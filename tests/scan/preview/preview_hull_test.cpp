// The preview's hull fed a turn of the page in parts (a quarter, half and
// the whole turn) of synthetic objects at their true poses: it always holds
// the whole object, and it shrinks towards it as more of the turn is seen.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "scan/preview/preview_feed.h"
#include "scan/store_streams.h"
#include "tools/synth/object_truth.h"
#include "tools/synth/synth_scan.h"

namespace quorel {

namespace {

constexpr int kTurnFrames = 24;
constexpr double kTruthSpacing = 0.1;  // cells between truth points, about a voxel
const CubePlacement kCube;             // 6.5 cells about the page centre

// An object and the frame size it is seen at: a 640 x 480 frame is
// carved at half its size, a 320 x 240 one whole.
struct TurnObject {
  const char* name;
  synth::ObjectKind kind;
  int32_t width, height;
};

// The frames of a whole turn round the object.
std::vector<pnt> turnFrames(const TurnObject& object) {
  synth::SynthScan job;
  job.scan.frames = kTurnFrames;
  job.scan.width = object.width;
  job.scan.height = object.height;
  job.object.kind = object.kind;
  std::vector<pnt> frames;
  for (int i = 0; i < kTurnFrames; ++i) frames.push_back(renderedFrame(job, i));
  return frames;
}

// Whether a voxel within one voxel of the one holding `p` (board cells)
// stands: the hull's surface passes through voxels that hold the object
// only in part.
bool heldWithinAVoxel(const PreviewHull& hull, const Imath::V3d& p) {
  const CubePlacement& c = hull.cube();
  const Imath::V3d volume((p.x - (c.offsetX - c.sizeX / 2)) / c.sizeX, (p.y - (c.offsetY - c.sizeY / 2)) / c.sizeY,
                          p.z / c.sizeZ);
  const int32_t side = hull.side();
  const auto voxelOf = [side](double t) { return static_cast<int32_t>(std::floor(t * side)); };
  const int32_t vi = voxelOf(volume.x), vj = voxelOf(volume.y), vk = voxelOf(volume.z);
  for (int32_t k = std::max(vk - 1, 0); k <= std::min(vk + 1, side - 1); ++k)
    for (int32_t j = std::max(vj - 1, 0); j <= std::min(vj + 1, side - 1); ++j)
      for (int32_t i = std::max(vi - 1, 0); i <= std::min(vi + 1, side - 1); ++i)
        if (hull.occupied(i, j, k)) return true;
  return false;
}

class PreviewTurn : public testing::TestWithParam<TurnObject> {};

TEST_P(PreviewTurn, HoldsTheObjectAndShrinksAsMoreOfTheTurnIsSeen) {
  const std::vector<pnt> frames = turnFrames(GetParam());
  synth::ObjectShape shape;
  shape.kind = GetParam().kind;
  const std::vector<synth::V3d> truth = synth::objectSurfaceSamples(shape, kTruthSpacing);
  ASSERT_GT(truth.size(), 500u);

  PreviewFeed feed;
  feed.streamStarted(StreamShape{GetParam().width, GetParam().height, false}, kCube);
  ASSERT_NE(feed.hull(), nullptr);
  const double cubeVolume = kCube.sizeX * kCube.sizeY * kCube.sizeZ;
  double previous = feed.hull()->occupiedVolume();
  EXPECT_DOUBLE_EQ(previous, cubeVolume);
  double quarter = 0;
  struct Part {
    const char* name;
    int frames;  // of the turn, from its start
  };
  int fed = 0;
  for (const Part& part : {Part{"quarter", kTurnFrames / 4}, Part{"half", kTurnFrames / 2}, Part{"whole", kTurnFrames}}) {
    SCOPED_TRACE(part.name);
    for (; fed < part.frames; ++fed) feed.frameStored(frames[static_cast<std::size_t>(fed)], fed);
    feed.catchUp();
    const PreviewHull& hull = *feed.hull();
    EXPECT_EQ(hull.frames(), part.frames);
    const auto missed = std::count_if(truth.begin(), truth.end(), [&](const synth::V3d& p) { return !heldWithinAVoxel(hull, p); });
    EXPECT_EQ(missed, 0) << "of " << truth.size() << " points on the object";
    const double volume = hull.occupiedVolume();
    EXPECT_LE(volume, previous);
    RecordProperty(part.name, std::to_string(volume / cubeVolume));
    previous = volume;
    if (quarter == 0) quarter = volume;
  }
  EXPECT_LT(previous, 0.7 * quarter);
}

INSTANTIATE_TEST_SUITE_P(Objects, PreviewTurn,
                         testing::Values(TurnObject{"box", synth::ObjectKind::Box, 640, 480},
                                         TurnObject{"sphere", synth::ObjectKind::Sphere, 640, 480},
                                         TurnObject{"vase", synth::ObjectKind::Vase, 320, 240}),
                         [](const testing::TestParamInfo<TurnObject>& info) { return std::string(info.param.name); });

}  // namespace

}  // namespace quorel
