#include "detect/corner_growth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "detect/corner_lattice.h"
#include "detect/cpu_det.h"
#include "detect/half_size.h"
#include "detect/sharpen.h"
#include "tools/synth/frame_categories.h"

namespace quorel {

namespace {

using Imath::V2f;

constexpr int kColumns = 12, kRows = 7;
// px: a grown corner this close to a true corner is that corner (the
// corners beside the object's outline are pulled by it up to this far);
// the next corner, or any other feature, lies a cell or more away.
constexpr float kNearCorner = 2;

V2f truthCorner(const synth::FrameTruth& truth, int row, int column) {
  const Imath::V2d p = truth.corners[static_cast<std::size_t>(row * kColumns + column)];
  return {static_cast<float>(p.x), static_cast<float>(p.y)};
}

bool visible(const synth::FrameTruth& truth, int row, int column) {
  return truth.visible[static_cast<std::size_t>(row * kColumns + column)];
}

// The seeds: the true corners of the first 3 x 3 block whose corners are all
// in view, with their edge directions along the block's rows and columns.
void seedBlock(const synth::FrameTruth& truth, std::vector<CornerCluster>& clusters, std::vector<V2f>& points) {
  for (int r = 0; r + 2 < kRows; ++r)
    for (int c = 0; c + 2 < kColumns; ++c) {
      bool all = true;
      for (int dr = 0; dr < 3; ++dr)
        for (int dc = 0; dc < 3; ++dc) all = all && visible(truth, r + dr, c + dc);
      if (!all) continue;
      for (int dr = 0; dr < 3; ++dr)
        for (int dc = 0; dc < 3; ++dc) {
          const V2f p = truthCorner(truth, r + dr, c + dc);
          const V2f along = truthCorner(truth, r + 1, c + dc) - truthCorner(truth, r, c + dc);
          const V2f across = truthCorner(truth, r + dr, c + 1) - truthCorner(truth, r + dr, c);
          clusters.push_back({1, p.x, p.y, along, across});
          points.push_back(p);
        }
      return;
    }
}

// The frame category with a sphere on the page.
synth::SynthScan sphereScan() {
  for (const synth::FrameCategory& category : synth::frameCategories(12))
    if (std::string(category.name) == "sphere") return category.job;
  ADD_FAILURE() << "no sphere category";
  return {};
}

}  // namespace

// From a block of nine corners the growth reaches most of the board's corners
// in view, beside an object, in a sharp frame and in soft ones (tested on the
// half-size image as the half-size search would), and adds nothing that is
// not one of them: not beyond the board's rim, not on the object.
TEST(CornerGrowth, ReachesTheCornersInViewAndNothingElse) {
  struct Case {
    const char* name;
    double motionBlur, blurSigma;  // px
    bool halfSize;                 // the X-corner test on the sharpened half-size image
  };
  const Case cases[] = {
      {"sharp", 0, 0, false},
      {"smear 8 px", 8, 0, true},
      {"defocus 3 px", 0, 3, true},
  };
  // Frames: the page at several azimuths, the object hiding other corners in each.
  const int frames[] = {0, 3, 7};
  for (const Case& c : cases)
    for (const int frame : frames) {
      const std::string name = std::string(c.name) + ", frame " + std::to_string(frame);
      synth::SynthScan job = sphereScan();
      job.render.supersample = 2;
      job.render.motionBlur = c.motionBlur;
      job.render.motionAngle = 30;
      job.render.blurSigma = c.blurSigma;
      const synth::SynthFrame rendered = synth::renderScanFrame(job, frame);
      // The detection's own grey image (its contrast stretched).
      CpuDet det;
      det.onEvent(synth::streamHeader(job, synth::SampleFormat::Luma));
      det.onEvent(synth::frameMessage(rendered, synth::SampleFormat::Luma));
      const cImage<float>& gray = det.gray();
      cImage<float> half, sharpened;
      std::vector<float> scratch;
      halveImage(gray, half);
      unsharpMask(half, sharpened, 1, 2, scratch);
      const cImage<float>& tested = c.halfSize ? sharpened : gray;

      std::vector<CornerCluster> clusters;
      std::vector<V2f> points;
      seedBlock(rendered.truth, clusters, points);
      ASSERT_EQ(points.size(), 9u) << name;
      const int grown = growCorners(clusters, points, gray,
                                    {GrayView{tested.dataPtr(), tested.width(), tested.height()}, c.halfSize ? 2 : 1});
      ASSERT_EQ(static_cast<std::size_t>(grown) + 9, points.size()) << name;
      ASSERT_EQ(clusters.size(), points.size()) << name;

      int inView = 0;
      for (int r = 0; r < kRows; ++r)
        for (int col = 0; col < kColumns; ++col) inView += visible(rendered.truth, r, col) ? 1 : 0;
      // Each grown corner is a true corner in view, within a pixel, and no
      // true corner is found twice.
      std::vector<int> hits(kRows * kColumns, 0);
      double squared = 0;
      for (std::size_t i = 9; i < points.size(); ++i) {
        int nearest = -1;
        float best = kNearCorner;
        for (int k = 0; k < kRows * kColumns; ++k) {
          const float d = (truthCorner(rendered.truth, k / kColumns, k % kColumns) - points[i]).length();
          if (d < best) best = d, nearest = k;
        }
        ASSERT_GE(nearest, 0) << name << ": grown corner " << points[i] << " is no corner of the board";
        squared += best * best;
        EXPECT_TRUE(rendered.truth.visible[static_cast<std::size_t>(nearest)]) << name;
        EXPECT_EQ(++hits[static_cast<std::size_t>(nearest)], 1) << name;
        EXPECT_EQ(clusters[i].position(), points[i]) << name;
      }
      // Refined on the grey image, the grown corners are as exact as the
      // search's own (a tenth to a third of a pixel).
      EXPECT_LT(std::sqrt(squared / std::max(grown, 1)), 0.5) << name;
      // Most of the corners in view: the corners beside the object's outline
      // and those the smear joins with it are left out.
      EXPECT_GE(static_cast<int>(points.size()), inView * 3 / 4) << name << ": " << points.size() << " of " << inView;
    }
}

TEST(CornerGrowth, NothingGrowsFromASingleCornerOrFromTooManyClusters) {
  // A corner alone has no neighbour behind it to predict from.
  cImage<float> gray;
  ASSERT_TRUE(gray.create(64, 64));
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) gray[y][x] = ((x / 16 + y / 16) % 2 == 0) ? 40.0f : 220.0f;
  const SearchImage search{GrayView{gray.dataPtr(), gray.width(), gray.height()}, 1};
  std::vector<CornerCluster> clusters{{1, 32, 32, {1, 0}, {0, 1}}};
  std::vector<V2f> points{{32, 32}};
  EXPECT_EQ(growCorners(clusters, points, gray, search), 0);
  EXPECT_EQ(points.size(), 1u);
  // Two neighbours predict the corners of this checkerboard beyond them.
  clusters.push_back({1, 48, 32, {1, 0}, {0, 1}});
  points.emplace_back(48, 32);
  EXPECT_GT(growCorners(clusters, points, gray, search), 0);
  // More clusters than a board's pattern gives are a pattern of the scene.
  std::vector<CornerCluster> many(kLatticeMaxCorners + 1, clusters[0]);
  std::vector<V2f> manyPoints(many.size(), points[0]);
  EXPECT_EQ(growCorners(many, manyPoints, gray, search), 0);
}

}  // namespace quorel
