// quorel-tool volume end to end: a synthetic scan of a sphere, rendered by
// quorel-tool synth, replayed through the frame store (detection included)
// into the volume file, whose brightest voxels lie on the sphere.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <numeric>
#include <string>
#include <vector>

#include "support/intern_records.h"
#include "support/temp_dir.h"
#include "tools/run_tool.h"

namespace quorel {

namespace {

constexpr int kSide = 256;
// The synthetic sphere (tools/synth): radius 2 cells, resting on the page
// centre (5.5, 3); the default cube of 6.5 cells is centred there too.
constexpr double kRadius = 2.0, kCentreX = 5.5, kCentreY = 3.0, kCube = 6.5;

TEST(VolumeTool, TheBrightestVoxelsOfASphereScanLieOnItsShell) {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') GTEST_SKIP() << "no X display: run the GL tests under xvfb-run";
  TempDir dir;
  ASSERT_EQ(runTool(dir, "synth -frames 24 " + dir.file("sphere.ns")).status, 0);
  const ToolRun run = runTool(dir, "volume " + dir.file("sphere.ns") + " " + dir.file("volume.ns"));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("volume written to"), std::string::npos) << run.out;

  const std::vector<pnt> records = readInternRecords(dir.file("volume.ns"));
  ASSERT_EQ(records.size(), 2u + kSide);
  EXPECT_EQ(records[0].child("eventType").rInt(), 0x1001);
  EXPECT_EQ(records[0].child("dataX").rInt(), kSide);
  EXPECT_FLOAT_EQ(records[0].child("bp").child("imageThick").rFloat(), 1.0f);
  EXPECT_EQ(records.back().child("eventType").rInt(), 0x1004);

  struct Voxel {
    double value, distance;
  };
  std::vector<Voxel> voxels;
  voxels.reserve(static_cast<std::size_t>(kSide) * kSide * kSide);
  for (int j = 0; j < kSide; ++j) {
    const cArray& data = records[static_cast<std::size_t>(j + 1)].child("data").rCa();
    ASSERT_EQ(data.type, tUshort);
    ASSERT_EQ(data.count(), kSide * kSide);
    const double z = kCube * j / kSide;
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) {
        const double px = kCentreX - kCube / 2 + kCube * (x + 0.5) / kSide;
        const double py = kCentreY - kCube / 2 + kCube * (y + 0.5) / kSide;
        const double value = (data.as<uint16_t>()[y * kSide + x] - 32768.0) / 16.0;
        voxels.push_back({value, std::sqrt((px - kCentreX) * (px - kCentreX) + (py - kCentreY) * (py - kCentreY) +
                                           (z - kRadius) * (z - kRadius))});
      }
  }
  constexpr std::size_t kBrightest = 5000;
  std::partial_sort(voxels.begin(), voxels.begin() + kBrightest, voxels.end(),
                    [](const Voxel& a, const Voxel& b) { return a.value > b.value; });
  ASSERT_GT(voxels[kBrightest - 1].value, 0.0);
  int onShell = 0, inside = 0;
  for (std::size_t i = 0; i < kBrightest; ++i) {
    onShell += std::fabs(voxels[i].distance - kRadius) < 0.4 ? 1 : 0;
    inside += voxels[i].distance < kRadius - 0.4 ? 1 : 0;
  }
  std::printf("brightest %zu: %d on the shell, %d inside, threshold %.3f\n", kBrightest, onShell, inside,
              voxels[kBrightest - 1].value);
  // A shell 0.8 cells thick holds a few per cent of the cube; the brightest
  // voxels must crowd into it.
  EXPECT_GT(onShell, static_cast<int>(kBrightest * 0.7));
  EXPECT_LT(inside, static_cast<int>(kBrightest * 0.05));
}

// A stream with damaged frames or cut short still gives its volume (the
// frames before the damage are good), and exit status 0; standard error
// tells how many frames were skipped and where the reading stopped.
TEST(VolumeTool, DamageInTheStreamIsCountedAndTheVolumeStillWritten) {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') GTEST_SKIP() << "no X display: run the GL tests under xvfb-run";
  TempDir dir;
  const std::string scan = dir.file("scan.ns");
  ASSERT_EQ(runTool(dir, "synth -frames 12 -size 320x240 " + scan).status, 0);
  std::vector<pnt> records = readInternRecords(scan);
  ASSERT_EQ(records.size(), 14u);  // header, 12 frames, end
  for (const std::size_t frame : {4, 7}) {
    records[frame + 1].remove("data");
    records[frame + 1].addString("data", "samples");
  }
  const std::string damaged = dir.file("damaged.ns"), cut = dir.file("cut.ns");
  writeStream(damaged, records);
  const std::string whole = readWholeFile(scan);
  writeWholeFile(cut, whole.substr(0, whole.size() - 1000));  // inside the last frame
  const struct {
    std::string path, first, last;
  } cases[] = {
      {damaged, "warning: " + damaged + ": frame 4: frame skipped: \"data\" is not an array",
       " (2 of 12 frames skipped)"},
      {cut, "warning: " + cut + ": record 12: ", " (reading stopped there, after 11 frames)"},
  };
  for (const auto& c : cases) {
    const ToolRun run = runTool(dir, "volume " + c.path + " " + dir.file("volume.ns"));
    EXPECT_EQ(run.status, 0) << c.path << run.err;
    const std::size_t at = run.err.find(c.first);
    ASSERT_NE(at, std::string::npos) << run.err;
    const std::string line = run.err.substr(at, run.err.find('\n', at) - at);
    EXPECT_TRUE(line.ends_with(c.last)) << line;
    EXPECT_EQ(readInternRecords(dir.file("volume.ns")).size(), 2u + kSide) << c.path;
    std::filesystem::remove(dir.file("volume.ns"));
  }
}

TEST(VolumeTool, WithoutADisplayItSaysSo) {
  TempDir dir;
  writeWholeFile(dir.file("empty.ns"), "");
  for (const char* environment : {"env -u DISPLAY ", "DISPLAY=:4242 "}) {
    const ToolRun run = runTool(dir, "volume " + dir.file("empty.ns") + " " + dir.file("out.ns"), environment);
    EXPECT_EQ(run.status, 1) << environment;
    EXPECT_NE(run.err.find("cannot open the display"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("run under xvfb-run"), std::string::npos) << run.err;
  }
  EXPECT_EQ(runTool(dir, "volume only-one.ns").status, 2);
  EXPECT_EQ(runTool(dir, "volume --cube -1 a.ns b.ns").status, 2);
}

}  // namespace

}  // namespace quorel
