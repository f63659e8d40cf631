// The volume build in steps, as the window runs it: the same volume as the
// build in one call, byte for byte, whatever the window draws between the
// steps; a cancelled build leaves the built volume as it was.

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quorel/chain.h"
#include "quorel/progress.h"
#include "quorel/texture.h"
#include "scan/store_fixture.h"

namespace quorel {

namespace {

class SteppedBuild : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    synth::SynthScan job;
    job.scan.frames = 6;
    job.scan.width = 160;
    job.scan.height = 120;
    job.object.kind = synth::ObjectKind::Sphere;
    job.render.supersample = 1;
    storage_->onEvent(lumaHeader(160, 120));
    // Bins of one, two and three frames: every weight of the rule.
    for (const int index : {0, 1, 2, 3, 4, 5, 0, 2, 2}) storage_->onEvent(renderedFrame(job, index));
    storage_->onEvent(makeMessage(0x1004));
    ASSERT_EQ(storage_->storedFrames(), 9);
    stray_.emplace(kTexF1x32, 8, 8);
  }

  std::vector<uint8_t> volumeBytes() {
    const std::vector<float> values = readVolume();
    std::vector<uint8_t> bytes(values.size() * sizeof(float));
    std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
  }

  // What a window's frame may leave behind between two steps.
  void drawLikeAWindow() {
    glViewport(0, 0, 17, 13);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 5, 5);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_DEPTH_TEST);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glClearColor(0.3f, 0.6f, 0.9f, 1.0f);
    glColor4f(0.2f, 0.4f, 0.8f, 0.5f);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 1280, 960, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(3, 4, 5);
    glBindTexture(stray_->target, stray_->name());
    glEnable(stray_->target);
  }

  std::optional<Texture> stray_;  // a texture of the window's
};

TEST_F(SteppedBuild, GivesTheVolumeOfTheOneCallBuildByteForByte) {
  storage_->buildVolume();
  const std::vector<uint8_t> oneCall = volumeBytes();
  const std::vector<float> values = readVolume();
  float largest = 0;
  for (const float v : values) largest = std::max(largest, std::fabs(v));
  ASSERT_GT(largest, 0.5f) << "the frames must reach the volume for the comparison to mean anything";

  for (const int32_t step : {1, 4}) {
    SCOPED_TRACE(step);
    storage_->setSettings(storeSettings(9.0f));  // a build of another size in between
    storage_->buildVolume();
    ASSERT_NE(volumeBytes(), oneCall);
    storage_->setSettings(storeSettings(6.5f));

    ASSERT_TRUE(storage_->beginVolumeBuild());
    EXPECT_EQ(storage_->buildFrameCount(), 9);
    int32_t steps = 0;
    for (bool more = true; more;) {
      const int32_t before = storage_->buildFramesDone();
      drawLikeAWindow();
      more = storage_->stepVolumeBuild(step);
      ++steps;
      if (more) {
        EXPECT_EQ(storage_->buildFramesDone() - before, step);
      }
      ASSERT_LT(steps, 20);
    }
    EXPECT_EQ(steps, (9 + step - 1) / step);
    glDisable(GL_SCISSOR_TEST);
    EXPECT_FALSE(storage_->busy());
    EXPECT_EQ(volumeBytes(), oneCall);
    EXPECT_EQ(storage_->volumeCube().sizeX, 6.5f);
  }
  EXPECT_EQ(events_.count(ScanStage::Volume), 5);  // every finished build reports its volume, for the mesh to follow
}

// The build announces itself and its progress to whoever listens (the
// window's status line): its caption, then fractions rising to 1.
TEST_F(SteppedBuild, AnnouncesItsProgress) {
  std::vector<std::string> titles;
  std::vector<float> values;
  const ProgressScope listening(ProgressListener{[&](std::string_view t) { titles.emplace_back(t); },
                                                 [&](float v) { values.push_back(v); }});
  ASSERT_TRUE(storage_->beginVolumeBuild());
  while (storage_->stepVolumeBuild(2)) {
  }
  EXPECT_EQ(titles, std::vector<std::string>{"Building volume"});
  ASSERT_EQ(values.size(), 1u + 5u);  // the start, then each of the five steps
  EXPECT_EQ(values.front(), 0.0f);
  EXPECT_EQ(values.back(), 1.0f);
  for (std::size_t i = 1; i < values.size(); ++i) EXPECT_GT(values[i], values[i - 1]);
}

// Cancel, and a new stream, drop the new volume: the built one, its cube
// and its slice scale stay; no mesh is asked for.
TEST_F(SteppedBuild, ACancelledBuildLeavesTheBuiltVolume) {
  storage_->buildVolume();
  const std::vector<uint8_t> built = volumeBytes();
  const int meshes = events_.count(ScanStage::Volume);
  storage_->setSettings(storeSettings(9.0f));

  for (const bool byNewStream : {false, true}) {
    SCOPED_TRACE(byNewStream);
    ASSERT_TRUE(storage_->beginVolumeBuild());
    ASSERT_TRUE(storage_->stepVolumeBuild(2));
    ASSERT_TRUE(storage_->busy());
    storage_->buildVolume();  // refused while one runs
    EXPECT_EQ(storage_->buildFramesDone(), 2);
    if (byNewStream)
      storage_->onEvent(lumaHeader(160, 120));
    else
      storage_->cancelVolumeBuild();
    EXPECT_FALSE(storage_->buildingVolume());
    EXPECT_FALSE(storage_->stepVolumeBuild(1)) << "a step after the cancel does nothing";
    EXPECT_EQ(volumeBytes(), built);
    EXPECT_EQ(storage_->volumeCube().sizeX, 6.5f);
    EXPECT_EQ(storage_->volume().sliceScale(), byNewStream ? 0.0f : 256.0f);
    EXPECT_EQ(events_.count(ScanStage::Volume), meshes);
  }
}

}  // namespace

}  // namespace quorel
