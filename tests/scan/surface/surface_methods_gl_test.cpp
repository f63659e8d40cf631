// Carving by evidence against edges alone on small synthetic scans (36
// frames round the page, camera 45 degrees above it, a shadow on the page),
// measured against the true object over the mesh's area: the share of the
// surface covered within 3 voxels. The carving keeps objects of the paper's
// white, the ink's black and the page's own print: it never removes the
// surface the edges found.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/temp_dir.h"
#include "tools/surface_fit/method_comparison.h"
#include "tools/synth/object_set.h"

namespace quorel {

namespace {

bool haveDisplay() {
  const char* display = std::getenv("DISPLAY");
  return display != nullptr && *display != '\0';
}

void print(const char* method, const SurfaceFit& fit) {
  std::printf("%-8s median %.2f  p90 %.2f  coverage %.1f %%  (%zu triangles)\n", method, fit.median, fit.p90,
              100 * fit.coverage, fit.triangles);
}

class SurfaceMethods : public testing::TestWithParam<std::string> {};

TEST_P(SurfaceMethods, CarvingByEvidenceKeepsWhatEdgesFind) {
  if (!haveDisplay()) GTEST_SKIP() << "no X display: run the GL tests under xvfb-run";
  const synth::NamedObject& object = synth::namedObject(GetParam());
  synth::SynthScan job = synth::scanOf(object, 36);
  job.render.supersample = 2;
  TempDir dir;
  // A small scan holds about a seventh of a full one's evidence: the
  // Mesher's threshold follows (as the scan tool's test takes it).
  const MethodComparison m = compareSurfaceMethods(job, dir.file("scan.ns"), 62.0f, SurfaceMethod::Evidence);
  std::printf("%s: %d frames stored\n", GetParam().c_str(), m.storedFrames);
  print("edges", m.edges);
  print("evidence", m.carving);
  ASSERT_GT(m.edges.triangles, 0u);
  EXPECT_GE(m.carving.coverage, m.edges.coverage);
  // Not carved away, whatever its paint: a tenth of the surface at least
  // (a small scan's edges find from a fifth to three fifths of it).
  EXPECT_GE(m.carving.coverage, 0.1);
}

INSTANTIATE_TEST_SUITE_P(Objects, SurfaceMethods,
                         testing::Values("mug_white", "snowman_black", "sphere_print", "lblock_bands"),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace

}  // namespace quorel
