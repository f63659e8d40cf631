// The grid numbered by its corners' neighbours: it numbers a grid as its
// lines do, refuses what cannot be the 7 x 12 grid, and finds frames whose
// grid lines are bent by the lens or broken by an object.

#include "detect/corner_lattice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <random>
#include <string>

#include "detect/cpu_det.h"
#include "tests/detect/synth_views.h"
#include "tools/detect_stream/truth_error.h"

namespace quorel {

namespace {

using Imath::V2f;
using synth_views::View;

constexpr int kWidth = 640, kHeight = 480;

// A frame found through its grid lines: the grid they numbered and the grey image.
struct LinedFrame {
  CornerGrid grid;
  cImage<float> gray;
  GrayView view() const { return {gray.dataPtr(), gray.width(), gray.height()}; }
};

LinedFrame linedFrame(double azimuth) {
  const View v{.fov = 53, .pageAzimuth = azimuth, .look = synth::Look::Ideal};
  CpuDet det;
  det.onEvent(synth_views::headerOf(v));
  const pnt frame = synth_views::messageOf(synth_views::frameOf(v));
  det.onEvent(frame);
  EXPECT_TRUE(frame.has("detection")) << azimuth;
  LinedFrame f{det.grid(), {}};
  f.gray.setSize(det.gray().height(), det.gray().width());
  std::copy(det.gray().dataPtr(), det.gray().dataPtr() + det.gray().size(), f.gray.dataPtr());
  return f;
}

V2f at(const CornerGrid& g, int r, int c) { return g[std::clamp(r, 0, kGridRows - 1)][std::clamp(c, 0, kGridColumns - 1)]; }

// One cluster per corner present in `present`, its edge directions towards
// its neighbours in the whole grid along the row and the column; every other
// corner has the two directions the other way round and reversed, and the
// order is shuffled, as nothing in the corner search promises either.
std::vector<CornerCluster> clustersOf(const CornerGrid& grid, const CornerGrid& present) {
  std::vector<CornerCluster> clusters;
  for (int r = 0; r < kGridRows; ++r)
    for (int c = 0; c < kGridColumns; ++c) {
      if (!isPresent(present[r][c])) continue;
      CornerCluster k;
      k.count = 1;
      k.sumX = grid[r][c].x, k.sumY = grid[r][c].y;
      k.dir1 = at(grid, r, c + 1) - at(grid, r, c - 1);
      k.dir2 = at(grid, r + 1, c) - at(grid, r - 1, c);
      if ((r + c) % 2 == 1) k.dir1 = -std::exchange(k.dir2, k.dir1);
      clusters.push_back(k);
    }
  std::shuffle(clusters.begin(), clusters.end(), std::mt19937(7));
  return clusters;
}

// How far a fresh detector's detection of frame `index` lies from the
// truth; none when the frame gives no detection.
std::optional<TruthError> freshDetection(const synth::SynthScan& job, int index) {
  CpuDet det;
  det.onEvent(synth::streamHeader(job, synth::SampleFormat::Luma));
  const synth::SynthFrame rendered = synth::renderScanFrame(job, index);
  const pnt frame = synth::frameMessage(rendered, synth::SampleFormat::Luma);
  det.onEvent(frame);
  pnt detection;
  if (!frame.find("detection", detection)) return std::nullopt;
  return truthError(detectionFromMap(detection), rendered.truth, kWidth, kHeight);
}

}  // namespace

TEST(CornerLatticeTest, NumbersTheGridAsItsLinesDo) {
  // Four views a quarter turn apart: every flip of rows and columns.
  for (const double azimuth : {20.0, 110.0, 200.0, 290.0}) {
    const LinedFrame f = linedFrame(azimuth);
    CornerGrid numbered = missingGrid();
    ASSERT_TRUE(latticeGrid(clustersOf(f.grid, f.grid), f.view(), kFitMinCorners, numbered)) << azimuth;
    for (int r = 0; r < kGridRows; ++r)
      for (int c = 0; c < kGridColumns; ++c)
        EXPECT_EQ(numbered[r][c], f.grid[r][c]) << azimuth << " row " << r << " column " << c;
  }
}

TEST(CornerLatticeTest, RefusesWhatCannotBeTheWholeGrid) {
  const LinedFrame f = linedFrame(20);
  const V2f missing(kMissing, kMissing);
  struct Case {
    std::string name;
    CornerGrid grid;
    std::vector<CornerCluster> extra;
    int minCorners;
    bool numbered;
  };
  CornerGrid interiorHole = f.grid, outerRowGone = f.grid, halfGone = f.grid, hiddenToTheBorder = f.grid;
  interiorHole[3][5] = missing;
  // An object hides all but the two outer rows of the last seven columns:
  // the corners of the far border column must not link over it.
  for (int r = 1; r < kGridRows - 1; ++r)
    std::fill(hiddenToTheBorder[r].begin() + 5, hiddenToTheBorder[r].end(), missing);
  std::ranges::fill(outerRowGone[0], missing);
  for (int r = 0; r < kGridRows; ++r) std::fill(halfGone[r].begin() + 6, halfGone[r].end(), missing);
  CornerCluster stray;
  stray.count = 1, stray.sumX = 5, stray.sumY = 5, stray.dir1 = {1, 0}, stray.dir2 = {0, 1};
  // A scene full of X-corners far from the page (a fine pattern) beside the whole grid.
  std::vector<CornerCluster> pattern;
  for (int k = 0; pattern.size() + kGridRows * kGridColumns <= kLatticeMaxCorners; ++k) {
    CornerCluster p = stray;
    p.sumX = static_cast<float>(600 + k % 30), p.sumY = static_cast<float>(k / 30);
    pattern.push_back(p);
  }
  const Case cases[] = {
      {"an interior corner missing", interiorHole, {}, kFitMinCorners, true},
      {"a stray corner far off", f.grid, {stray}, kFitMinCorners, true},
      {"rows hidden up to the border", hiddenToTheBorder, {}, kFitMinCorners, true},
      {"an outer row missing", outerRowGone, {}, kFitMinCorners, false},
      {"half the columns missing", halfGone, {}, 10, false},
      {"fewer corners than asked", f.grid, {}, kGridRows * kGridColumns + 1, false},
      {"too many corners to link", f.grid, pattern, kFitMinCorners, false},
  };
  for (const Case& k : cases) {
    std::vector<CornerCluster> clusters = clustersOf(f.grid, k.grid);
    clusters.insert(clusters.end(), k.extra.begin(), k.extra.end());
    CornerGrid numbered = missingGrid();
    numbered[0][0] = {1, 2};  // left as it is on refusal
    EXPECT_EQ(latticeGrid(clusters, f.view(), k.minCorners, numbered), k.numbered) << k.name;
    if (!k.numbered) {
      EXPECT_EQ(numbered[0][0], V2f(1, 2)) << k.name;
      continue;
    }
    for (int r = 0; r < kGridRows; ++r)
      for (int c = 0; c < kGridColumns; ++c) EXPECT_EQ(numbered[r][c], k.grid[r][c]) << k.name << " " << r << " " << c;
  }
}

TEST(CornerLatticeTest, NeverLinksOverACornerItMissed) {
  // An object hides a block of the board and the search missed corners
  // beside it: the nearest corner along a grid line from the block's edge
  // lies a cell further on, over the missed one, and nothing opposite bounds
  // that link. Linked, it would number the corners beyond it a row off. Each
  // case still spans the whole board through the corners round the block.
  const LinedFrame f = linedFrame(20);
  const V2f missing(kMissing, kMissing);
  struct Case {
    std::string name;
    std::vector<std::array<int, 2>> hidden;  // row, column
  };
  std::vector<std::array<int, 2>> block;
  for (int r = 0; r < 4; ++r)
    for (int c = 1; c < 7; ++c) block.push_back({r, c});
  for (int c = 3; c < 7; ++c) block.push_back({4, c});
  std::vector<std::array<int, 2>> besideTheBlock = block, alongTheRim = block;
  besideTheBlock.insert(besideTheBlock.end(), {{5, 1}, {5, 2}});
  alongTheRim.push_back({6, 5});
  const Case cases[] = {{"missed between the block and the rim", besideTheBlock},
                        {"missed on the rim beside the block", alongTheRim}};
  for (const Case& k : cases) {
    CornerGrid present = f.grid;
    for (const auto& [r, c] : k.hidden) present[r][c] = missing;
    CornerGrid numbered = missingGrid();
    ASSERT_TRUE(latticeGrid(clustersOf(f.grid, present), f.view(), kFitMinCorners, numbered)) << k.name;
    for (int r = 0; r < kGridRows; ++r)
      for (int c = 0; c < kGridColumns; ++c) EXPECT_EQ(numbered[r][c], present[r][c]) << k.name << " " << r << " " << c;
  }
}

TEST(CornerLatticeTest, FindsTheBoardThroughAStronglyBarrelLens) {
  // A wide lens bends the outer rows by several pixels: straight lines
  // through the corners miss them, and the fit must find the lens. (Frames
  // of this lens were found in 1 of 24 before the corners were numbered by
  // their neighbours.)
  for (const double azimuth : {15.0, 100.0, 190.0, 280.0}) {
    const View v{.fov = 70, .lensFactor = 0.47, .pageAzimuth = azimuth, .distance = 17};
    const std::optional<TruthError> e = freshDetection(synth_views::scanOf(v), 0);
    ASSERT_TRUE(e.has_value()) << azimuth;
    EXPECT_GE(e->corners, 80) << azimuth;
    EXPECT_LT(e->rmsPixels, 0.15) << azimuth;
    EXPECT_LT(e->azimuthDegrees, 0.3) << azimuth;  // field of view and lens trade off
  }
}

TEST(CornerLatticeTest, NumbersAGridWhoseLinesAnObjectBreaks) {
  // A low wall across the page centre hides the rows behind it in part:
  // too few corners stay on each row for its line, but the corners still
  // reach their neighbours round the wall's ends. No previous pose helps.
  synth::SynthScan job;
  job.scan.frames = 8;
  job.scan.angle = 52;
  job.scan.lensFactor = 0.505;
  job.scan.startAzimuth = 70;
  job.scan.turn = -16;
  job.object.kind = synth::ObjectKind::Box;
  job.object.boxSize = {10, 0.6, 2};
  synth::validate(job);
  for (int i = 0; i < job.scan.frames; ++i) {
    const std::optional<TruthError> e = freshDetection(job, i);
    ASSERT_TRUE(e.has_value()) << i;
    EXPECT_GE(e->corners, 60) << i;
    EXPECT_LT(e->rmsPixels, 0.25) << i;
    EXPECT_LT(e->azimuthDegrees, 0.1) << i;
  }
}

TEST(CornerLatticeTest, FitsAGridWhoseOuterQuadsAnObjectHides) {
  // Seen low over a sphere, a far corner of the board hides behind it from
  // either side: no quad symmetric about the board's centre keeps its four
  // corners, and the first pose comes from the widest rectangles of corners
  // that remain. Seen along the board (90 and 270 degrees) it hides the
  // middle rows up to the far border. No previous pose helps.
  for (const double azimuth : {75.0, 90.0, 110.0, 260.0, 270.0, 285.0}) {
    const View v{.pageAzimuth = azimuth, .elevation = 35, .distance = 20, .sphereRadius = 2};
    const std::optional<TruthError> e = freshDetection(synth_views::scanOf(v), 0);
    ASSERT_TRUE(e.has_value()) << azimuth;
    EXPECT_GE(e->corners, 45) << azimuth;
    EXPECT_LT(e->rmsPixels, 0.4) << azimuth;  // corners at the sphere's outline sit further off
    EXPECT_LT(e->azimuthDegrees, 0.1) << azimuth;
  }
}

}  // namespace quorel
