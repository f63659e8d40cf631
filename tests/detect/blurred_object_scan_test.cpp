// An object on the page in frames smeared by motion: the full-size searches
// find too few corners, and the half-size search loses those beside the
// object and at the board's far rim, so its grid must be numbered from the
// corners it grows beside those it found (corner_growth.h).

#include <gtest/gtest.h>

#include <string>

#include "tests/detect/scan_accuracy.h"
#include "tools/synth/frame_categories.h"

namespace quorel {

namespace {

constexpr int kFrames = 20;

// The frame category with a sphere on the page, smeared by 8 px.
synth::SynthScan smearedSphereScan() {
  synth::SynthScan job;
  for (const synth::FrameCategory& category : synth::frameCategories(kFrames))
    if (std::string(category.name) == "sphere") job = category.job;
  EXPECT_EQ(job.object.kind, synth::ObjectKind::Sphere);
  job.render.supersample = 2;  // keeps the test quick; edges stay anti-aliased
  job.render.motionBlur = 8;
  job.render.motionAngle = 30;
  synth::validate(job);
  return job;
}

}  // namespace

TEST(BlurredObjectScan, MostFramesAreFoundWithTheirCornersInPlace) {
  // At least 90 % of the frames. A frame numbered a cell off would cost a
  // cell (about 20 px) and degrees; a pixel leaves room for the corners
  // beside the object's outline and for both builds' floating point.
  const ScanAccuracy a = measureScan(smearedSphereScan(), kFrames);
  expectWithin(a, {kFrames * 9 / 10, 1.0, 1.0, 1.0}, "sphere, smear 8 px");
  // Over all the corners, half a pixel: the smear does not shift a corner.
  EXPECT_LT(a.cornerRms(), 0.5) << a.describe("pooled") << " pooled " << a.cornerRms();
}

TEST(BlurredObjectScan, ASmallerBoardIsNeverTakenForThePage) {
  // The corners grown from a smaller board stop at its rim: its grid never
  // spans the page's 12 x 7, however the object and the smear cut it.
  for (const synth::PageBoard board : {synth::PageBoard{8, 5}, synth::PageBoard{11, 6}}) {
    synth::SynthScan job = smearedSphereScan();
    job.render.board = board;
    const ScanAccuracy a = measureScan(job, 8);
    EXPECT_EQ(a.accepted, 0) << board.columns << " x " << board.rows;
  }
}

}  // namespace quorel
