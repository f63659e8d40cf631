// Frames smeared by motion with an object on the page, over smear lengths,
// directions, objects and views: at least 95 % of a scan's frames found,
// each with its corners where the truth has them. Where the object hides a
// corner's neighbour or the smear loses it, the corner's nearest corner
// along its edge may lie a row and a column on or a cell further along; the
// numbering by neighbours must not link to it (a frame numbered a row off
// costs a cell, about 20 px, and degrees of azimuth).

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/detect/scan_accuracy.h"
#include "tools/synth/frame_categories.h"

namespace quorel {

namespace {

struct SmearCase {
  const char* name;
  // The frame category the scan starts from ("sphere", "box"), or none for
  // the synthetic scan tool's own view (45 degrees above the page, 20 cells
  // away, a 50 degree lens, a steady hand) with a sphere 2 cells across.
  const char* category;
  double smear, smearAngle;  // px, degrees
  int frames;
};

synth::SynthScan scanOf(const SmearCase& c) {
  synth::SynthScan job;
  job.scan.frames = c.frames;
  job.object.kind = synth::ObjectKind::Sphere;
  job.object.radius = 2;
  if (c.category != nullptr)
    for (const synth::FrameCategory& category : synth::frameCategories(c.frames))
      if (std::string(category.name) == c.category) job = category.job;
  job.render.supersample = 2;  // keeps the test quick; edges stay anti-aliased
  job.render.motionBlur = c.smear;
  job.render.motionAngle = c.smearAngle;
  synth::validate(job);
  return job;
}

class SmearedObject : public ::testing::TestWithParam<SmearCase> {};

}  // namespace

TEST_P(SmearedObject, MostFramesAreFoundWithTheirCornersInPlace) {
  const SmearCase& c = GetParam();
  const synth::SynthScan job = scanOf(c);
  ASSERT_NE(job.object.kind, synth::ObjectKind::None) << c.name;
  const ScanAccuracy a = measureScan(job, c.frames);
  // The goal: 95 % of the frames. A pixel per frame leaves room for the
  // corners beside the object's outline; a degree is far below what a grid
  // numbered a cell off costs.
  const int atLeast = static_cast<int>(std::ceil(0.95 * c.frames));
  expectWithin(a, {atLeast, 1.0, 1.0, 1.0}, c.name);
  // Over all the corners, half a pixel: the smear does not shift a corner.
  EXPECT_LT(a.cornerRms(), 0.5) << a.describe(c.name) << " pooled " << a.cornerRms();
}

INSTANTIATE_TEST_SUITE_P(
    Smears, SmearedObject,
    // The sphere smeared at 30 degrees in the categories' view is
    // BlurredObjectScan's.
    ::testing::Values(SmearCase{"SphereSmear8At0", "sphere", 8, 0, 24}, SmearCase{"BoxSmear8At60", "box", 8, 60, 24},
                      SmearCase{"ToolViewSphereSmear8At30", nullptr, 8, 30, 36}),
    [](const ::testing::TestParamInfo<SmearCase>& info) { return std::string(info.param.name); });

}  // namespace quorel
