// The scan's one owner of the order: a saved stream run by steps, whether
// to its end in one loop (the tools) or at a window's pace, ends its stages
// in order with the same volume and the same mesh; the user's asks and
// cancels fit in between without losing the stream.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/gl/gl_fixture.h"
#include "quorel/diag.h"
#include "quorel/settings.h"
#include "scan/pipeline/scan_session.h"
#include "scan/store_streams.h"
#include "support/intern_records.h"
#include "support/temp_dir.h"
#include "support/thrown.h"

namespace quorel {

namespace {

constexpr int kFrames = 12;

class RecordingListener : public ScanListener {
 public:
  void queueStage(ScanRequest next) override { queued.push_back(next); }
  void stageEnded(ScanStage stage, bool done) override { ended.emplace_back(stage, done); }
  void redraw() override {}
  void showFrameIndex(int32_t) override {}

  std::vector<ScanRequest> queued;
  std::vector<std::pair<ScanStage, bool>> ended;
};

class ScanPipeline : public GlTest {
 protected:
  void SetUp() override {
    GlTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    const synth::SynthScan job = smallSphereScan(kFrames);
    std::vector<pnt> records{lumaHeader(160, 120)};
    for (int i = 0; i < kFrames; ++i) records.push_back(renderedFrame(job, i));
    records.push_back(makeMessage(0x1004));
    writeStream(stream_, records);
    ScanSettings settings = storeSettings(6.5f);
    settings.mesher.threshold = 40.0f;  // low enough for a mesh of a dozen frames
    session_ = std::make_unique<ScanSession>(listener_, settings);
  }
  void TearDown() override { session_.reset(); }

  // The saved volume and result of the last run, byte for byte.
  std::string volumeAndResult() {
    session_->storage().writeVolume(dir_.file("volume.ns"));
    session_->storage().saveResult(dir_.file("result.ns"));
    return readWholeFile(dir_.file("volume.ns")) + readWholeFile(dir_.file("result.ns"));
  }

  // Steps to the end of the run; the steps taken.
  int runToEnd(const BuildPacing& pacing) {
    int steps = 0;
    while (session_->step(pacing)) ++steps;
    return steps;
  }

  std::ostringstream trace_;
  DiagRedirect quiet_{trace_};
  TempDir dir_;
  std::string stream_ = dir_.file("scan.ns");
  RecordingListener listener_;
  std::unique_ptr<ScanSession> session_;
};

const std::vector<std::pair<ScanStage, bool>> kWholeRun{
    {ScanStage::Stream, true}, {ScanStage::Volume, true}, {ScanStage::Mesh, true}};

TEST_F(ScanPipeline, AWholeRunAndAPacedRunEndTheStagesInOrderWithTheSameVolumeAndMesh) {
  session_->start(stream_);
  const int wholeSteps = runToEnd(BuildPacing::whole());
  ASSERT_EQ(listener_.ended, kWholeRun) << trace_.str();
  const std::string whole = volumeAndResult();

  // One frame of the build and one piece of the mesh pass a step.
  listener_ = RecordingListener{};
  session_->start(stream_);
  const int pacedSteps = runToEnd(BuildPacing{1, 1, std::chrono::milliseconds(0)});
  EXPECT_EQ(listener_.ended, kWholeRun);
  EXPECT_EQ(volumeAndResult(), whole);
  EXPECT_GT(pacedSteps, wholeSteps + kFrames);
  EXPECT_FALSE(session_->next().has_value());
  // Every step was announced, in the order of the stages: the feeds, one
  // build and its steps, one mesh pass and its steps.
  EXPECT_EQ(static_cast<int>(listener_.queued.size()), pacedSteps + 1);
  EXPECT_TRUE(std::is_sorted(listener_.queued.begin(), listener_.queued.end()));
  EXPECT_EQ(std::count(listener_.queued.begin(), listener_.queued.end(), ScanRequest::Build), 1);
  EXPECT_EQ(std::count(listener_.queued.begin(), listener_.queued.end(), ScanRequest::BuildStep),
            session_->storage().storedFrames());
  EXPECT_EQ(std::count(listener_.queued.begin(), listener_.queued.end(), ScanRequest::Mesh), 1);
}

TEST_F(ScanPipeline, ARunToTheVolumeEndsThereAndAMeshAskedForLaterFollowsIt) {
  session_->start(stream_, ScanStage::Volume);
  runToEnd(BuildPacing::whole());
  EXPECT_EQ(listener_.ended, (std::vector<std::pair<ScanStage, bool>>{kWholeRun[0], kWholeRun[1]}));
  EXPECT_TRUE(session_->storage().result().empty());

  session_->ask(ScanStage::Mesh);
  EXPECT_EQ(session_->next(), ScanRequest::MeshStep);
  runToEnd(BuildPacing::whole());
  EXPECT_EQ(listener_.ended, kWholeRun);
  EXPECT_FALSE(session_->storage().result().empty());
}

// Asked for while the stream still feeds, a build ends at once, not done,
// and a mesh pass is refused; the stream goes on to its own build and mesh.
TEST_F(ScanPipeline, AsksWhileTheStreamFeedsLeaveTheStreamRunning) {
  session_->start(stream_);
  ASSERT_TRUE(session_->step(BuildPacing{}));
  ASSERT_EQ(session_->next(), ScanRequest::Feed);
  session_->ask(ScanStage::Volume);
  EXPECT_EQ(listener_.ended, (std::vector<std::pair<ScanStage, bool>>{{ScanStage::Volume, false}}));
  EXPECT_EQ(thrown([&] { session_->ask(ScanStage::Mesh); }), kFramesComingInText);
  EXPECT_EQ(session_->next(), ScanRequest::Feed);
  runToEnd(BuildPacing::whole());
  EXPECT_EQ(session_->storage().storedFrames(), kFrames);
  EXPECT_EQ(listener_.ended.back(), kWholeRun.back());
}

// A build cancelled between its steps ends the run: no step is left and no
// mesh follows; a build asked for anew runs to its mesh.
TEST_F(ScanPipeline, ACancelledBuildEndsTheRun) {
  session_->start(stream_);
  const BuildPacing oneFrame{1, 1, std::chrono::milliseconds(0)};
  while (session_->next() != ScanRequest::BuildStep) ASSERT_TRUE(session_->step(oneFrame));
  ASSERT_TRUE(session_->step(oneFrame));
  EXPECT_EQ(thrown([&] { session_->ask(ScanStage::Volume); }),
            "A volume build is running: wait for it, or Cancel it first");
  ASSERT_TRUE(session_->cancelBuild());
  EXPECT_FALSE(session_->next().has_value());
  EXPECT_FALSE(session_->step(oneFrame));
  EXPECT_EQ(listener_.ended, (std::vector<std::pair<ScanStage, bool>>{kWholeRun[0]}));

  session_->ask(ScanStage::Volume);
  runToEnd(BuildPacing::whole());
  EXPECT_EQ(listener_.ended, kWholeRun);
}

}  // namespace

}  // namespace quorel
