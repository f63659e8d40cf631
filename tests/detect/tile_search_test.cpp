// A retry's tile search keeps the segments of the tiles its grown edge map
// left alone: its corner clusters must be those of a search from scratch.

#include "detect/tile_search.h"

#include <gtest/gtest.h>

#include "detect/cpu_det.h"
#include "tools/synth/frame_categories.h"

namespace quorel {

namespace {
// Sums are compared exactly, so the clusters must come in the same order and be summed in the same
// order as the reference.
void expectSameClusters(const std::vector<CornerCluster>& got, const std::vector<CornerCluster>& expected,
                        const char* name) {
  ASSERT_EQ(got.size(), expected.size()) << name;
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].count, expected[i].count) << name << " cluster " << i;
    EXPECT_EQ(got[i].sumX, expected[i].sumX) << name << " cluster " << i;
    EXPECT_EQ(got[i].sumY, expected[i].sumY) << name << " cluster " << i;
    EXPECT_EQ(got[i].dir1, expected[i].dir1) << name << " cluster " << i;
    EXPECT_EQ(got[i].dir2, expected[i].dir2) << name << " cluster " << i;
  }
}
}  // namespace

TEST(TileSearch, RetryOnAGrownMapFindsWhatAFreshSearchFinds) {
  struct Case {
    const char* name;
    double blurSigma, motionBlur;  // px
    float firstScale, retryScale;  // of both Canny thresholds (400, 900)
    SegmentGaps gaps;
  };
  const Case cases[] = {
      {"sharp", 0, 0, 1, 2.0f / 3.0f, {}},
      {"defocus 1", 1, 0, 1, 2.0f / 3.0f, {}},
      {"smear 5", 0, 5, 1, 2.0f / 3.0f, {}},
      {"defocus 2, soft gaps", 2, 0, 0.5f, 0.4f, kSoftImageGaps},
  };
  for (const Case& c : cases) {
    // The first category's view, rendered at its second frame.
    synth::SynthScan job = synth::frameCategories(2)[0].job;
    job.render.supersample = 2;
    job.render.blurSigma = c.blurSigma;
    job.render.motionBlur = c.motionBlur;
    job.render.motionAngle = 30;
    CpuDet det;
    det.onEvent(synth::streamHeader(job, synth::SampleFormat::Luma));
    det.onEvent(synth::frameMessage(synth::renderScanFrame(job, 1), synth::SampleFormat::Luma));

    // The gradients are computed once; both edge maps come from them, differing only in the
    // thresholds.
    CannyWork<float> work;
    cannyGradients(det.gray(), 3, work);
    EdgePixels first, grown;
    cannyFromGradients(400 * c.firstScale, 900 * c.firstScale, work);
    first.collect(work);
    cannyFromGradients(400 * c.retryScale, 900 * c.retryScale, work);
    grown.collect(work);
    // Without new edge pixels the retry would have nothing to re-search, and the test would prove
    // nothing.
    ASSERT_GT(grown.count(), first.count()) << c.name;

    TileSearch retry, fresh;
    std::vector<CornerCluster> retried, expected;
    // A first run without the retry flag has no earlier segments to keep, so it keeps no tiles.
    retry.run(first, c.gaps, false, retried);
    EXPECT_EQ(retry.keptTiles(), 0) << c.name;
    // The same TileSearch, now retrying, may keep segments from the run before for tiles the grown
    // map left unchanged.
    retry.run(grown, c.gaps, true, retried);
    // A separate TileSearch searches the grown map from scratch, giving the reference clusters.
    fresh.run(grown, c.gaps, false, expected);
    // At least one tile must have been kept, or the reuse path went untested.
    EXPECT_GT(retry.keptTiles(), 0) << c.name;
    expectSameClusters(retried, expected, c.name);
  }
}

}  // namespace quorel
