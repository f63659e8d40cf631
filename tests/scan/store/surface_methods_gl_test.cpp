// Both surface methods on small synthetic scans (36 frames round the page,
// camera 45 degrees above it): edges only and edges with carving, measured
// against the true object: median and 90th-percentile distance of the mesh
// from the surface and the share of the surface covered within 3 voxels.
// The bounds sit just beyond what each method reaches here; the bowl's
// hollow is out of every silhouette's reach, so carving cannot close it.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/temp_dir.h"
#include "tools/surface_fit/method_comparison.h"

namespace quorel {

namespace {

using synth::ObjectKind;

struct Bounds {
  double median, p90, coverage;
};

struct MethodCase {
  std::string name;
  ObjectKind object;
  double shadow;
  Bounds edges, carving;
};

bool haveDisplay() {
  const char* display = std::getenv("DISPLAY");
  return display != nullptr && *display != '\0';
}

void expectWithin(const char* method, const SurfaceFit& fit, const Bounds& bounds) {
  std::printf("%-8s median %.2f  p90 %.2f  coverage %.1f %%  (%zu triangles)\n", method, fit.median, fit.p90,
              100 * fit.coverage, fit.triangles);
  EXPECT_LE(fit.median, bounds.median) << method;
  EXPECT_LE(fit.p90, bounds.p90) << method;
  EXPECT_GE(fit.coverage, bounds.coverage) << method;
}

class SurfaceMethods : public testing::TestWithParam<MethodCase> {};

TEST_P(SurfaceMethods, EachMethodReachesItsAccuracy) {
  if (!haveDisplay()) GTEST_SKIP() << "no X display: run the GL tests under xvfb-run";
  const MethodCase& c = GetParam();
  synth::SynthScan job;
  job.scan.frames = 36;
  job.render.supersample = 2;
  job.object.kind = c.object;
  job.render.shadow = c.shadow;
  TempDir dir;
  // A small scan holds about a seventh of a full one's evidence: the
  // Mesher's threshold follows (as the scan tool's test takes it).
  const MethodComparison m = compareSurfaceMethods(job, dir.file("scan.ns"), 62.0f);
  std::printf("%s: %d frames stored\n", c.name.c_str(), m.storedFrames);
  expectWithin("edges", m.edges, c.edges);
  expectWithin("carving", m.carving, c.carving);
}

INSTANTIATE_TEST_SUITE_P(Objects, SurfaceMethods,
                         // Measured: sphere 0.71 1.46 73 % / 0.36 0.50 98 %; box 0.62 2.62
                         // 58 % / 2.20 4.13 74 %; vase 0.71 1.74 68 % / 0.48 1.32 88 %;
                         // bowl 0.83 1.98 31 % / 1.00 2.61 34 %. Carving reaches the
                         // sphere's caps and the vase's shoulder through the smooth fill;
                         // the bowl's hollow it leaves open. The hull carved up to the
                         // squares' borders stands nearer the bowl: the hull surface that
                         // stood 2 to 4 voxels out (its p90 was 4.44) and counted as cover
                         // is gone, so the bowl's coverage bound is 0.33, not 0.35.
                         testing::Values(
                             MethodCase{"sphere", ObjectKind::Sphere, 0, {0.8, 1.6, 0.71}, {0.42, 0.65, 0.95}},
                             MethodCase{"box", ObjectKind::Box, 0, {0.7, 2.9, 0.55}, {2.3, 4.4, 0.71}},
                             MethodCase{"vase", ObjectKind::Vase, 0.5, {0.8, 1.9, 0.65}, {0.6, 1.5, 0.86}},
                             MethodCase{"bowl", ObjectKind::Bowl, 0, {0.95, 2.2, 0.28}, {1.1, 2.7, 0.33}}),
                         [](const testing::TestParamInfo<MethodCase>& info) { return info.param.name; });

}  // namespace

}  // namespace quorel
