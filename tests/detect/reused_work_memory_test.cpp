// A detector's work images come from pages other images held before
// (quorel/block_reserve.h): whatever those held, and whatever frame sizes
// came before, a frame gets the corners a detector on fresh memory gives it.

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "detect/cpu_det.h"
#include "quorel/aligned_alloc.h"
#include "quorel/block_reserve.h"
#include "tests/detect/synth_views.h"

namespace quorel {

namespace {

using synth_views::View;

struct Sized {
  View view;
  pnt header, frame;
};

// The same page at three frame sizes, the middle one smaller, the last larger.
std::vector<Sized> framesOfThreeSizes() {
  std::vector<Sized> list;
  for (const auto& [width, height] : {std::pair{640, 480}, std::pair{320, 240}, std::pair{800, 600}}) {
    View v;
    v.width = width;
    v.height = height;
    v.noise = 3;
    list.push_back({v, synth_views::headerOf(v), synth_views::messageOf(synth_views::frameOf(v))});
  }
  return list;
}

// The corners of one frame, in "resultOK" order; nullopt without a detection.
std::optional<std::vector<Imath::V2f>> cornersOf(CpuDet& det, const pnt& frame) {
  det.onEvent(frame);
  pnt map;
  if (!frame.find("detection", map)) return std::nullopt;
  const Detection d = detectionFromMap(map);
  return std::vector<Imath::V2f>(d.corners.cells().begin(), d.corners.cells().end());
}

std::optional<std::vector<Imath::V2f>> freshCorners(const Sized& s) {
  releaseReservedBlocks();
  CpuDet det;
  det.onEvent(s.header);
  return cornersOf(det, s.frame);
}

// Kept blocks of every size the detector asks for, full of NaN bit patterns.
void fillReserveWithGarbage(const std::vector<Sized>& frames) {
  std::vector<void*> blocks;
  for (const Sized& s : frames)
    for (int scale : {1, 2})
      for (int copies = 0; copies < 6; ++copies) {
        const std::size_t bytes = static_cast<std::size_t>(s.view.width / scale) * (s.view.height / scale) * 4;
        void* b = alignedAlloc(bytes);
        ASSERT_NE(b, nullptr);
        std::memset(b, 0xff, bytes);
        blocks.push_back(b);
      }
  for (void* b : blocks) alignedFree(b);
  ASSERT_GT(reservedBytes(), 0u);
}

void expectSameCorners(const std::optional<std::vector<Imath::V2f>>& got,
                       const std::optional<std::vector<Imath::V2f>>& want, const std::string& name) {
  ASSERT_TRUE(want.has_value()) << name << ": the fresh detector found no board";
  ASSERT_TRUE(got.has_value()) << name;
  ASSERT_EQ(got->size(), want->size()) << name;
  for (std::size_t i = 0; i < want->size(); ++i) {
    EXPECT_EQ((*got)[i].x, (*want)[i].x) << name << " corner " << i;
    EXPECT_EQ((*got)[i].y, (*want)[i].y) << name << " corner " << i;
  }
}

}  // namespace

TEST(ReusedWorkMemory, ADetectorOnKeptPagesFindsWhatOneOnFreshPagesFinds) {
  const std::vector<Sized> frames = framesOfThreeSizes();
  for (const Sized& s : frames) {
    const auto want = freshCorners(s);
    fillReserveWithGarbage(frames);
    CpuDet det;
    det.onEvent(s.header);
    expectSameCorners(cornersOf(det, s.frame), want, std::to_string(s.view.width));
  }
  releaseReservedBlocks();
}

// One detector for frames of changing sizes (a new stream header each time)
// gives each frame the corners a detector of its own gives it.
TEST(ReusedWorkMemory, OneDetectorAcrossFrameSizesMatchesFreshDetectors) {
  const std::vector<Sized> frames = framesOfThreeSizes();
  std::vector<std::optional<std::vector<Imath::V2f>>> want;
  for (const Sized& s : frames) want.push_back(freshCorners(s));
  CpuDet det;
  for (int round = 0; round < 2; ++round)
    for (std::size_t i = 0; i < frames.size(); ++i) {
      det.onEvent(frames[i].header);
      expectSameCorners(cornersOf(det, frames[i].frame), want[i],
                        std::to_string(frames[i].view.width) + " round " + std::to_string(round));
    }
  releaseReservedBlocks();
}

}  // namespace quorel
