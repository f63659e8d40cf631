// quorel-tool scan end to end: a synthetic scan of a sphere on the page,
// rendered by quorel-tool synth, through the whole scan (detection, bins,
// volume, Mesher, texture) into a .3ds with its JPEG; the mesh read back
// from the .3ds lies on the true sphere.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "mesh/io/model_loading.h"
#include "quorel/handles.h"
#include "sphere_fit.h"
#include "support/jpeg_image.h"
#include "support/temp_dir.h"
#include "tools/run_tool.h"

namespace quorel {

namespace {

// The synthetic sphere (tools/synth): radius 2 cells resting on the page at
// (5.5, 3), the centre of the default 6.5-cell cube. Mesh coordinates are
// board cells from the cube's corner (2.25, -0.25, 0).
constexpr double kRadius = 2.0, kCube = 6.5;
constexpr double kVoxel = kCube / 256;
// A small scan (36 frames, 10 degrees apart) fills a seventh of the angle
// bins of a full one, so its volume holds about a seventh of the evidence;
// the mesh threshold follows (measured: 62 covers the most of the sphere).
constexpr const char* kScan = "synth -frames 36 ";
constexpr const char* kThreshold = "--mesh-thresh 62 ";

bool haveDisplay() {
  const char* display = std::getenv("DISPLAY");
  return display != nullptr && *display != '\0';
}

TEST(ScanTool, ASphereScanEndsInATexturedMeshOnTheSphere) {
  if (!haveDisplay()) GTEST_SKIP() << "no X display: run the GL tests under xvfb-run";
  TempDir dir;
  ASSERT_EQ(runTool(dir, kScan + dir.file("sphere.ns")).status, 0);
  const ToolRun run = runTool(dir, std::string("scan ") + kThreshold + dir.file("sphere.ns") + " " + dir.file("sphere.3ds"));
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  for (const char* stage : {"read the stream", "volume built", "mesh made", "saved"})
    EXPECT_NE(run.out.find(stage), std::string::npos) << run.out;
  std::printf("%s", run.out.c_str());

  HandleTable handles;
  set_handles(&handles);
  pnt root;
  loadModel(root, dir.file("sphere.3ds").c_str());
  const pnt mesh = root.child("meshes").item(0);
  const cArray& vert = mesh.child("vert").rCa();
  const cArray& verti = mesh.child("verti").rCa();
  const std::vector<float> vertices(vert.as<float>(), vert.as<float>() + vert.count());
  const std::vector<int> triangles(verti.as<int32_t>(), verti.as<int32_t>() + verti.count());
  const SphereFit fit = fitToSphere(vertices, triangles, {kCube / 2, kCube / 2, kRadius}, kRadius, 3 * kVoxel);
  std::printf("%zu triangles: median distance %.2f voxels, upper half covered within 3 voxels %.1f %%\n",
              triangles.size() / 3, fit.medianDistance / kVoxel, 100 * fit.upperCoverage);
  EXPECT_LE(fit.medianDistance, 2 * kVoxel);
  EXPECT_GE(fit.upperCoverage, 0.8);
  root = pnt();
  set_handles(nullptr);

  // The texture: eight 640 x 480 camera frames stacked, in colour.
  const JpegImage jpeg = decodeJpeg(readWholeFile(dir.file("sphere.3ds.jpg")));
  EXPECT_EQ(jpeg.width, 640);
  EXPECT_EQ(jpeg.height, 8 * 480);
  int dark = 0, bright = 0;
  for (std::size_t i = 0; i < jpeg.rgb.size(); i += 3) {
    dark += jpeg.rgb[i] < 60 ? 1 : 0;      // the printed squares
    bright += jpeg.rgb[i] > 150 ? 1 : 0;  // the paper
  }
  EXPECT_GT(dark, jpeg.width * jpeg.height / 20);
  EXPECT_GT(bright, jpeg.width * jpeg.height / 20);
}

TEST(ScanTool, RefusesAnOutputItCannotWriteBeforeScanning) {
  TempDir dir;
  const ToolRun run = runTool(dir, "scan " + dir.file("none.ns") + " " + dir.file("out.png"));
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("OUT ends in .obj, .x, .3ds, .ns, .glb, .ply or .stl"), std::string::npos) << run.err;
  EXPECT_EQ(runTool(dir, "scan --cube-size 0 a.ns b.obj").status, 2);
}

}  // namespace

}  // namespace quorel
