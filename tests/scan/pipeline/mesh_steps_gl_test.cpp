// The mesh pass in steps, as the window runs it: the same result tree as
// the pass in one call, byte for byte, with the edges alone and with the
// hull carved a few frames at a time, whatever the window draws between the
// steps; a cancelled or failed pass, or a new stream, leaves the mesh that
// was there.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "detect/detection.h"
#include "detect/grid.h"
#include "quorel/chain.h"
#include "quorel/progress.h"
#include "scan/pipeline/mesh_cursor.h"
#include "scan/store_fixture.h"

namespace quorel {

namespace {

constexpr int kFrames = 12;

synth::SynthScan sphereScan() { return smallSphereScan(kFrames); }

class SteppedMesh : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    const synth::SynthScan job = sphereScan();
    storage_->onEvent(lumaHeader(160, 120));
    for (int i = 0; i < kFrames; ++i) storage_->onEvent(renderedFrame(job, i));
    storage_->onEvent(makeMessage(0x1004));
    ASSERT_EQ(storage_->storedFrames(), kFrames);
    storage_->setViewSize(640, 480);
  }

  // The volume: `peak` on a shell just inside the rendered sphere (radius 2
  // cells on the page) and on a small stray shell beside it that the
  // frames see the page through, 0 elsewhere.
  void fillVolume(float peak) {
    const double voxelsPerCell = kVolumeSide / 6.5;
    const double radius = 2 * voxelsPerCell - 4;
    writeVolume([=](int x, int y, int z) {
      const double r = std::hypot(x - 128.0, y - 128.0, z - 2 * voxelsPerCell);
      const double stray = std::hypot(x - 28.0, y - 28.0, z - 30.0);
      return std::fabs(r - radius) < 3 || std::fabs(stray - 14) < 3 ? peak : 0.0f;
    });
  }

  void useMethod(SurfaceMethod method) {
    ScanSettings settings = storeSettings(6.5f);
    settings.surface = method;
    storage_->setSettings(settings);
  }

  std::string resultBytes() {
    const std::string file = dir_.file("result.ns");
    storage_->saveResult(file);
    return readWholeFile(file);
  }

  // What the window draws between two steps: the camera view and the cube.
  void drawLikeTheWindow() {
    storage_->paint();
    storage_->drawVolume();
  }

  // Steps the pass under way to its end, `pieces` a step; answers how it
  // ended.
  MeshStep stepToTheEnd(int32_t pieces) {
    MeshStep step = MeshStep::More;
    for (int steps = 0; step == MeshStep::More && steps < 10000; ++steps) {
      const int32_t before = storage_->meshPiecesDone();
      drawLikeTheWindow();
      step = storage_->stepMeshPass(pieces);
      if (step == MeshStep::More) {
        EXPECT_EQ(storage_->meshPiecesDone() - before, pieces);
      }
    }
    return step;
  }
};

TEST_F(SteppedMesh, MakesTheTreeOfTheOneCallPassByteForByte) {
  fillVolume(100);
  std::vector<std::string> oneCallResults;
  for (const SurfaceMethod method :
       {SurfaceMethod::Edges, SurfaceMethod::EdgesWithCarving, SurfaceMethod::Evidence, SurfaceMethod::Fusion}) {
    useMethod(method);
    ASSERT_TRUE(storage_->makeMesh0()) << trace_.str();
    const std::string oneCall = resultBytes();
    ASSERT_GT(storage_->result().triangles.size(), 100u);
    oneCallResults.push_back(oneCall);
    for (const int32_t pieces : {1, 3}) {
      SCOPED_TRACE(testing::Message() << "carving " << (method != SurfaceMethod::Edges) << ", pieces " << pieces);
      ASSERT_TRUE(storage_->beginMeshPass());
      EXPECT_TRUE(storage_->makingMesh());
      EXPECT_EQ(stepToTheEnd(pieces), MeshStep::Made) << trace_.str();
      EXPECT_FALSE(storage_->makingMesh());
      EXPECT_TRUE(resultBytes() == oneCall);
    }
  }
  EXPECT_NE(oneCallResults[0], oneCallResults[1]) << "the carved hull must change the mesh for the test to mean anything";
}

// The page masks take the board the frames show: on another board the
// carving by the page's grey carves too, and its mesh is not the edges'.
TEST_F(SteppedMesh, AnotherBoardIsCarvedToo) {
  const BoardSize board = BoardSize::of(9, 6);
  synth::SynthScan job = sphereScan();
  job.render.board = synth::PageBoard{board.columns, board.rows};
  std::vector<std::string> results;
  for (const SurfaceMethod method : {SurfaceMethod::Edges, SurfaceMethod::EdgesWithCarving}) {
    ScanSettings settings = storeSettings(6.5f);
    settings.surface = method;
    settings.board = board;
    storage_->setSettings(settings);
    storage_->onEvent(lumaHeader(160, 120));
    for (int i = 0; i < kFrames; ++i) {
      Detection detection;
      detection.pose = synth::renderScanFrame(job, i).truth.pose;
      detection.res = 0.1f;
      detection.corners = missingGrid(board);
      pnt frame = renderedFrame(job, i);
      frame.child("detection") = detectionMap(detection);
      storage_->onEvent(frame);
    }
    storage_->onEvent(makeMessage(0x1004));
    ASSERT_EQ(storage_->storedFrames(), kFrames) << trace_.str();
    fillVolume(100);
    ASSERT_TRUE(storage_->beginMeshPass());
    EXPECT_EQ(stepToTheEnd(3), MeshStep::Made) << trace_.str();
    results.push_back(resultBytes());
  }
  EXPECT_FALSE(results[0] == results[1]);
}

// A pass announces itself to whoever listens (the window's status line):
// its caption, then fractions rising to 1; no volume build begins while it
// runs, as the build would replace the volume the pass reads.
TEST_F(SteppedMesh, AnnouncesItsProgressAndHoldsOffAVolumeBuild) {
  fillVolume(100);
  useMethod(SurfaceMethod::EdgesWithCarving);
  std::vector<std::string> titles;
  std::vector<float> values;
  const ProgressScope listening(ProgressListener{[&](std::string_view t) { titles.emplace_back(t); },
                                                 [&](float v) { values.push_back(v); }});
  ASSERT_TRUE(storage_->beginMeshPass());
  EXPECT_FALSE(storage_->beginVolumeBuild());
  EXPECT_FALSE(storage_->buildingVolume());
  EXPECT_EQ(stepToTheEnd(4), MeshStep::Made) << trace_.str();
  EXPECT_EQ(titles, std::vector<std::string>{"Making mesh..."});
  ASSERT_GT(values.size(), 10u);
  EXPECT_EQ(values.front(), 0.0f);
  EXPECT_EQ(values.back(), 1.0f);
  for (std::size_t i = 1; i < values.size(); ++i) EXPECT_GT(values[i], values[i - 1]);
  EXPECT_TRUE(storage_->beginVolumeBuild()) << "the build may begin once the pass has ended";
}

// The pass's pieces as it counts them: for every surface its progress
// rises at every piece and reaches 1 only at its end (a step the count
// leaves out would reach 1 early, and then stand or fall).
TEST_F(SteppedMesh, EverySurfacesProgressReachesOneOnlyAtItsEnd) {
  fillVolume(100);
  for (const SurfaceMethod method :
       {SurfaceMethod::Edges, SurfaceMethod::EdgesWithCarving, SurfaceMethod::Evidence, SurfaceMethod::Fusion}) {
    SCOPED_TRACE(static_cast<int>(method));
    useMethod(method);
    std::vector<float> values;
    const ProgressScope listening(ProgressListener{[](std::string_view) {}, [&](float v) { values.push_back(v); }});
    ASSERT_TRUE(storage_->beginMeshPass());
    EXPECT_EQ(stepToTheEnd(1), MeshStep::Made) << trace_.str();
    ASSERT_GT(values.size(), 10u);
    EXPECT_EQ(values.back(), 1.0f);
    for (std::size_t i = 1; i < values.size(); ++i) EXPECT_GT(values[i], values[i - 1]) << i;
  }
}

// Cancel, a new stream and a pass that fails (a volume without a surface)
// leave the result as it was, byte for byte.
TEST_F(SteppedMesh, ACancelledOrFailedPassLeavesTheMesh) {
  fillVolume(100);
  ASSERT_TRUE(storage_->makeMesh0()) << trace_.str();
  const std::string made = resultBytes();
  useMethod(SurfaceMethod::EdgesWithCarving);
  enum class End { Cancel, NewStream, EmptyVolume };
  for (const End end : {End::Cancel, End::NewStream, End::EmptyVolume}) {
    SCOPED_TRACE(static_cast<int>(end));
    if (end == End::EmptyVolume) fillVolume(0);
    ASSERT_TRUE(storage_->beginMeshPass());
    if (end == End::EmptyVolume) {
      EXPECT_EQ(stepToTheEnd(5), MeshStep::Failed);
    } else {
      // The slices, the Mesher's end and the first frames carved.
      ASSERT_EQ(storage_->stepMeshPass(kVolumeSide / kSlicesPerPiece + 2), MeshStep::More);
      if (end == End::Cancel)
        storage_->cancelMeshPass();
      else
        storage_->onEvent(lumaHeader(160, 120));
      EXPECT_EQ(storage_->stepMeshPass(1), MeshStep::Failed) << "a step after the cancel does nothing";
    }
    EXPECT_FALSE(storage_->makingMesh());
    EXPECT_TRUE(resultBytes() == made);
  }
}

}  // namespace

}  // namespace quorel
