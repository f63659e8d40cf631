// The hull carved by the page's pattern from a small rendered scan at the
// true poses, against the scene's truth: an object of the paper's white or
// the ink's black keeps its inside, and what stays over the page is at most a generous
// multiple of the true visual hull of the same frames (the least any
// carving by the page can keep).

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "scan/carve/carved_hull.h"
#include "scan/store_streams.h"
#include "tools/synth/object_paint.h"
#include "tools/synth/solid_parts.h"
#include "tools/synth/visual_hull.h"

namespace quorel {

namespace {

constexpr int32_t kSide = 48;
// Paper counted round the squares as printed page, as the pattern's page
// model counts it.
constexpr double kMargin = 0.5;
// The true hull holds the object and a little more; a hull within three
// times its volume keeps the object's silhouettes, not the page's space.
constexpr double kMostOverTrueHull = 3.0;
// A carving that sees the page only where its pattern is may still mistake a
// voxel or two on the object's rim: at most this share of its inside.
constexpr double kMostInsideCarved = 0.005;

struct HullCase {
  std::string name;
  synth::ObjectKind kind;
  synth::Paint paint;
};

class PatternHullCases : public testing::TestWithParam<HullCase> {};

TEST_P(PatternHullCases, KeepsTheObjectAndLittleBeyondItsTrueHull) {
  synth::SynthScan job;
  job.scan.frames = 24;
  job.scan.width = 320;
  job.scan.height = 240;
  job.render.supersample = 2;
  job.render.shadow = 0.5;
  job.object.kind = GetParam().kind;
  job.object.paint = GetParam().paint;
  std::vector<StoredFrame> frames;
  std::vector<int32_t> indices;
  for (int i = 0; i < job.scan.frames; ++i) {
    frames.push_back(storedFrameOf(renderedFrame(job, i)));
    indices.push_back(i);
  }
  const CubePlacement cube;
  CarvedHull hull(cube, kSide, PageEvidence::Pattern, BoardSize{});
  hull.carve(frames, indices, StreamShape{job.scan.width, job.scan.height, false});

  const Imath::V3d lo(cube.offsetX - cube.sizeX / 2, cube.offsetY - cube.sizeY / 2, 0);
  const Imath::V3d size(cube.sizeX, cube.sizeY, cube.sizeZ);
  const synth::TrueVisualHull truth = synth::trueVisualHull(job, synth::VoxelBox{lo, lo + size, kSide}, kMargin);
  const double voxel = cube.sizeX / kSide;
  const std::vector<synth::SolidPart> parts = synth::partsOf(job.object);
  int inside = 0, insideCarved = 0, kept = 0, trueHull = 0;
  for (int32_t k = 0; k < kSide; ++k)
    for (int32_t j = 0; j < kSide; ++j)
      for (int32_t i = 0; i < kSide; ++i) {
        const Imath::V3d p = lo + Imath::V3d((i + 0.5) * size.x, (j + 0.5) * size.y, (k + 0.5) * size.z) / kSide;
        if (synth::signedDistance(parts, p) < -voxel) {
          ++inside;
          if (!hull.solid(i, j, k)) ++insideCarved;
        }
        if (hull.seenOverPage(i, j, k)) ++kept;
        if (truth.inside(i, j, k, kOverPageShare)) ++trueHull;
      }
  ASSERT_GT(inside, 1000);
  ASSERT_GE(trueHull, inside);
  EXPECT_LE(insideCarved, kMostInsideCarved * inside) << insideCarved << " of " << inside;
  EXPECT_LE(kept, kMostOverTrueHull * trueHull) << kept << " kept, true hull " << trueHull;
}

const synth::V3d kWhite = synth::kPaperPaint, kBlack = synth::kInkPaint;

INSTANTIATE_TEST_SUITE_P(
    Paints, PatternHullCases,
    testing::Values(HullCase{"paper_white_box", synth::ObjectKind::Box, {synth::PaintKind::Plain, kWhite, kWhite}},
                    HullCase{"ink_black_sphere", synth::ObjectKind::Sphere, {synth::PaintKind::Plain, kBlack, kBlack}}),
    [](const testing::TestParamInfo<HullCase>& info) { return info.param.name; });

}  // namespace

}  // namespace quorel
