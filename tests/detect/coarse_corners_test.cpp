// The coarse search: an X-corner's edge directions from a ring of pixels,
// the board of plain frames found from quarter-size saddles alone with
// corners as exact as the edge-map search's, and the edge-map search
// taking over where the coarse search finds no board.

#include <gtest/gtest.h>

#include <cmath>

#include "detect/coarse_corners.h"
#include "detect/cpu_det.h"
#include "geometry/matrix4.h"
#include "tests/detect/scan_accuracy.h"
#include "tools/synth/frame_categories.h"

namespace quorel {

namespace {

using Imath::V2f;

constexpr int kSide = 40;
constexpr float kDark = 60, kLight = 200;

V2f along(float degrees) {
  const double a = degrees * kPi / 180;
  return {static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a))};
}

// A kSide x kSide image of two straight edges through `centre` along
// `edge1` and `edge2` (degrees), dark where the point lies on the same side
// of both, each pixel the mean of 4 x 4 samples. With `single`, only the
// first edge.
void paintCorner(cImage<float>& image, V2f centre, float edge1, float edge2, bool single = false) {
  ASSERT_TRUE(image.setSize(kSide, kSide));
  const V2f d1 = along(edge1), d2 = along(edge2);
  const V2f n1(-d1.y, d1.x), n2(-d2.y, d2.x);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      float sum = 0;
      for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx) {
          const V2f p = V2f(x + (sx + 0.5f) / 4, y + (sy + 0.5f) / 4) - V2f(0.5f, 0.5f) - centre;
          const bool side1 = p.dot(n1) > 0, side2 = single || p.dot(n2) > 0;
          sum += side1 == side2 ? kDark : kLight;
        }
      *image.address(y, x) = sum / 16;
    }
}

// Degrees between the line along d and the line along the edge at `degrees`.
float lineAngle(V2f d, float degrees) {
  return static_cast<float>(std::acos(std::min(1.0f, std::fabs(d.dot(along(degrees))))) * 180 / kPi);
}

struct RingCase {
  const char* name;
  V2f centre;
  float edge1, edge2;  // degrees
};

class RingDirections : public ::testing::TestWithParam<RingCase> {};

TEST_P(RingDirections, FollowTheEdgesOfTheCorner) {
  const RingCase& c = GetParam();
  cImage<float> image;
  paintCorner(image, c.centre, c.edge1, c.edge2);
  for (const float radius : {3.0f, 5.0f}) {
    V2f dir1, dir2;
    ASSERT_TRUE(ringDirections(image, c.centre, radius, dir1, dir2)) << c.name << " radius " << radius;
    EXPECT_NEAR(dir1.length(), 1, 1e-4);
    EXPECT_NEAR(dir2.length(), 1, 1e-4);
    // Either ring direction may take either edge; each must follow one.
    const float same = std::max(lineAngle(dir1, c.edge1), lineAngle(dir2, c.edge2));
    const float swapped = std::max(lineAngle(dir1, c.edge2), lineAngle(dir2, c.edge1));
    // Degrees: a ring of 3 px places a crossing within a tenth of a pixel.
    EXPECT_LT(std::min(same, swapped), 4.0f) << c.name << " radius " << radius;
  }
}

INSTANTIATE_TEST_SUITE_P(Corners, RingDirections,
                         ::testing::Values(RingCase{"upright", {20, 20}, 0, 90},
                                           RingCase{"turned", {20.3f, 19.6f}, 30, 120},
                                           RingCase{"slanted", {19.5f, 20.25f}, 10, 65},
                                           RingCase{"steep", {20.5f, 20.5f}, -40, 10}));

TEST(RingDirectionsRejects, WhatIsNoCorner) {
  cImage<float> image;
  V2f dir1, dir2;
  paintCorner(image, {20, 20}, 20, 0, true);  // one straight edge: two crossings
  EXPECT_FALSE(ringDirections(image, {20, 20}, 5, dir1, dir2));
  ASSERT_TRUE(image.setSize(kSide, kSide));  // flat grey
  for (int64_t i = 0; i < image.size(); ++i) image.dataPtr()[i] = 128;
  EXPECT_FALSE(ringDirections(image, {20, 20}, 5, dir1, dir2));
  paintCorner(image, {20, 20}, 0, 90);
  EXPECT_FALSE(ringDirections(image, {3, 20}, 5, dir1, dir2)) << "the ring leaves the image";
  EXPECT_FALSE(ringDirections(image, {20, 37}, 5, dir1, dir2)) << "the ring leaves the image";
  // Off the corner, along one edge: the ring crosses the other edge on one side only.
  EXPECT_FALSE(ringDirections(image, {20, 27}, 5, dir1, dir2));
}

TEST(CoarseCorners, NothingFromNoiseOrASmallImage) {
  cImage<float> small(80, 80);
  std::vector<CornerCluster> clusters(3);
  std::vector<V2f> points(3);
  CoarseWork work;
  coarseCorners(small, work, clusters, points);
  EXPECT_TRUE(clusters.empty());
  EXPECT_TRUE(points.empty());
  // A frame of strong pixel noise holds saddles everywhere but no X-corner
  // a ring of 5 px confirms.
  cImage<float> noise(480, 640);
  uint32_t state = 12345;
  for (int64_t i = 0; i < noise.size(); ++i) {
    state = state * 1664525u + 1013904223u;
    noise.dataPtr()[i] = static_cast<float>(state >> 24);
  }
  coarseCorners(noise, work, clusters, points);
  EXPECT_LT(clusters.size(), static_cast<std::size_t>(kFitMinCorners));
  EXPECT_EQ(clusters.size(), points.size());
}

TEST(FlatNoise, MeasuresTheNoiseNotTheRamps) {
  cImage<float> image(120, 160);
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 160; ++x) *image.address(y, x) = 20 + 0.7f * x + 0.3f * y;  // light falling off
  EXPECT_EQ(flatNoise(image), 0);
  // Steps between cells fill few pixels of a row: the median stays at 0.
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 160; ++x) *image.address(y, x) = ((x / 20 + y / 20) % 2) ? 200.0f : 60.0f;
  EXPECT_EQ(flatNoise(image), 0);
  // Noise of sigma 6 at full size is about 3 at half size: far above the bound.
  uint32_t state = 99;
  for (int64_t i = 0; i < image.size(); ++i) {
    float sum = 0;  // about Gaussian: a sum of 12 uniforms
    for (int k = 0; k < 12; ++k) {
      state = state * 1664525u + 1013904223u;
      sum += static_cast<float>(state >> 8) / 16777216.0f;
    }
    image.dataPtr()[i] += 3 * (sum - 6);
  }
  EXPECT_GT(flatNoise(image), kCoarseMaxNoise);
}

constexpr int kFrames = 6;

synth::SynthScan categoryScan(const char* name) {
  for (const synth::FrameCategory& c : synth::frameCategories(kFrames))
    if (std::string(c.name) == name) {
      synth::SynthScan job = c.job;
      job.render.supersample = 2;  // keeps the test quick; edges stay anti-aliased
      return job;
    }
  ADD_FAILURE() << "no category " << name;
  return {};
}

// Whether the last frame was found by the coarse search alone.
bool foundCoarse(const CpuDet& det) { return det.searches().size() == 1 && det.searches().front().coarse; }

struct CoarseCase {
  const char* category;
  // px: the edge-map search's pooled figure on the category in the
  // tolerance test (detection_tolerance_test.cpp), plus its 0.02
  double pooledCornerRms;
};

class CoarseSearch : public ::testing::TestWithParam<CoarseCase> {};

// The frames the coarse search finds keep their corners as close to the
// truth as the edge-map search put them, and every frame is still found.
TEST_P(CoarseSearch, FindsPlainFramesAsExactly) {
  const CoarseCase& c = GetParam();
  int coarse = 0;
  const ScanAccuracy a = measureScan(categoryScan(c.category), kFrames,
                                     [&](const CpuDet& det) { coarse += foundCoarse(det) ? 1 : 0; }, true);
  EXPECT_EQ(a.accepted, kFrames) << a.describe(c.category);
  EXPECT_GE(coarse, 1) << a.describe(c.category);  // the path under test ran
  EXPECT_LE(a.cornerRms(), c.pooledCornerRms) << a.describe(c.category);
  ::testing::Test::RecordProperty(c.category, a.describe(c.category) + " coarse " + std::to_string(coarse));
}

INSTANTIATE_TEST_SUITE_P(Categories, CoarseSearch,
                         ::testing::Values(CoarseCase{"sharp", 0.272}, CoarseCase{"jpeg", 0.220},
                                           CoarseCase{"wide", 0.259}, CoarseCase{"dim", 0.274}, CoarseCase{"motion", 0.232}),
                         [](const auto& info) { return std::string(info.param.category); });

TEST(CoarseSearch, FramesItDeclinesAreFoundThroughTheEdgeMap) {
  // A sphere on the page hides corners: the coarse search takes only a
  // whole board, so the edge-map search must find these frames, as exactly
  // as it did before the coarse search ran first.
  int declined = 0;
  const ScanAccuracy a = measureScan(categoryScan("sphere"), kFrames, [&](const CpuDet& det) {
    ASSERT_FALSE(det.searches().empty());
    EXPECT_TRUE(det.searches().front().coarse);
    declined += det.searches().size() > 1 ? 1 : 0;
  }, true);
  EXPECT_EQ(a.accepted, kFrames) << a.describe("sphere");
  EXPECT_GE(declined, kFrames / 2) << a.describe("sphere");
  // The tolerance test's figure for the sphere's frames, plus its 0.02.
  EXPECT_LE(a.cornerRms(), 0.268) << a.describe("sphere");
}

TEST(CoarseSearch, NoisyFramesGoToTheEdgeMapSearch) {
  int declined = 0;
  const ScanAccuracy a = measureScan(categoryScan("noisy"), kFrames, [&](const CpuDet& det) {
    declined += !det.searches().empty() && det.searches().front().coarse && det.searches().size() > 1 ? 1 : 0;
  }, true);
  EXPECT_EQ(a.accepted, kFrames) << a.describe("noisy");
  EXPECT_EQ(declined, kFrames) << a.describe("noisy");
}

TEST(CoarseSearch, AFrameFoundCoarseShowsNoEdgeMap) {
  // After a frame the edge map found, a frame the coarse search finds
  // leaves no edge of the one before in edges().
  const synth::SynthScan sphere = categoryScan("sphere"), sharp = categoryScan("sharp");
  CpuDet det;
  det.setCoarseSearch(true);
  det.onEvent(synth::streamHeader(sharp, synth::SampleFormat::Luma));
  det.onEvent(synth::frameMessage(synth::renderScanFrame(sphere, 0), synth::SampleFormat::Luma));
  ASSERT_GT(det.searches().size(), 1u);
  ASSERT_GT(det.edges().maxValue(), 0);
  det.onEvent(synth::frameMessage(synth::renderScanFrame(sharp, 1), synth::SampleFormat::Luma));
  ASSERT_TRUE(foundCoarse(det));
  EXPECT_EQ(det.edges().maxValue(), 0);
}

}  // namespace

}  // namespace quorel
