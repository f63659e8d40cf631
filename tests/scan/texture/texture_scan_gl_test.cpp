// The colour of synthetic scans of objects painted in two colours (72
// frames round the page, the camera 45 degrees above it, a shadow on the
// page; fewer frames leave the built-in Mesher threshold too little of the
// object to mesh), measured against the true paint over the mesh's area:
// most of the surface shows the right one of the two.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/temp_dir.h"
#include "tools/surface_fit/texture_scan.h"
#include "tools/synth/object_set.h"

namespace quorel {

namespace {

bool haveDisplay() {
  const char* display = std::getenv("DISPLAY");
  return display != nullptr && *display != '\0';
}

class TextureScans : public testing::TestWithParam<std::string> {};

TEST_P(TextureScans, MostOfTheSurfaceShowsTheRightPaint) {
  if (!haveDisplay()) GTEST_SKIP() << "no X display: run the GL tests under xvfb-run";
  const synth::NamedObject& object = synth::namedObject(GetParam());
  ASSERT_TRUE(hasTwoPaints(object.shape.paint));
  synth::SynthScan job = synth::scanOf(object, 72);
  job.render.supersample = 2;
  TempDir dir;
  const TextureScan scan = scanTexture(job, dir.file("scan.ns"), false);
  std::printf("%s: right %.1f %% of the judged %.1f %% of the mesh\n", GetParam().c_str(), 100 * scan.fit.right,
              100 * scan.fit.judged);
  // A colour chosen at random would be right on half the surface; the
  // mesh's own distance from the truth is the surface methods' measure.
  EXPECT_GE(scan.fit.judged, 0.3);
  EXPECT_GE(scan.fit.right, 0.75);
}

INSTANTIATE_TEST_SUITE_P(Objects, TextureScans, testing::Values("sphere_print", "box_stripes"),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace

}  // namespace quorel
