// Frames softer than every frame category: a defocus of 2.5 and 3 px and an
// 8 px smear. The full-size searches find none of them; the half-size search
// must, with corners as exact as the categories' (limits just above what it
// reaches in the g++ and the clang build).

#include <gtest/gtest.h>

#include "tests/detect/scan_accuracy.h"
#include "tools/synth/frame_categories.h"

namespace quorel {

namespace {

constexpr int kFrames = 4;

synth::SynthScan sharpScan() {
  synth::SynthScan job = synth::frameCategories(kFrames)[0].job;
  job.render.supersample = 2;  // keeps the test quick; edges stay anti-aliased
  return job;
}

}  // namespace

TEST(SoftFrames, HalfSizeSearchFindsThemAccurately) {
  struct Case {
    const char* name;
    double blurSigma, motionBlur;  // px
    AccuracyLimits limits;         // minimum accepted of kFrames
  };
  const Case cases[] = {
      {"defocus 2.5", 2.5, 0, {4, 0.20, 0.13, 0.11}},
      {"defocus 3", 3, 0, {4, 0.21, 0.13, 0.13}},
      {"smear 8", 0, 8, {4, 0.23, 0.14, 0.21}},
  };
  for (const Case& c : cases) {
    synth::SynthScan job = sharpScan();
    job.render.blurSigma = c.blurSigma;
    job.render.motionBlur = c.motionBlur;
    job.render.motionAngle = 30;
    const ScanAccuracy a = measureScan(job, kFrames, [&](const CpuDet& det) {
      const SearchRecord& last = det.searches().back();
      EXPECT_TRUE(last.halfSize) << c.name;  // the full-size searches failed
      // The edge map shows the half-size edges as 2 x 2 blocks.
      EXPECT_EQ(det.edges().sum() / 255, 4 * last.edgePixels) << c.name;
    });
    expectWithin(a, c.limits, c.name);
  }
}

TEST(SoftFrames, SharpFrameAfterASoftOneShowsOnlyItsOwnEdges) {
  // The half-size search painted 2 x 2 blocks: the next frame's search must
  // clear every one of them.
  synth::SynthScan soft = sharpScan(), sharp = sharpScan();
  soft.render.blurSigma = 3;
  CpuDet det;
  det.onEvent(synth::streamHeader(sharp, synth::SampleFormat::Luma));
  det.onEvent(synth::frameMessage(synth::renderScanFrame(soft, 0), synth::SampleFormat::Luma));
  ASSERT_TRUE(det.searches().back().halfSize);
  ASSERT_GT(det.searches().back().edgePixels, 0);
  det.onEvent(synth::frameMessage(synth::renderScanFrame(sharp, 1), synth::SampleFormat::Luma));
  ASSERT_FALSE(det.searches().back().halfSize);
  EXPECT_EQ(det.edges().sum() / 255, det.searches().back().edgePixels);
}

}  // namespace quorel
