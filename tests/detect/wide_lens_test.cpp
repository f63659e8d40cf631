// The detection through a wide-angle lens with a strong barrel (about 120
// degrees across the frame, straight lines bowed strongly towards its
// edges), the board near the frame's edges and corners: the synthetic
// categories of tools/synth/frame_categories.h (wideLensCategories), the
// page's own board and a 9 x 6 one. The bounds are floors any correct
// finder passes: most of the frames that show the whole board are found,
// every accepted corner sits where the truth has one, within half a pixel
// RMS, and the stated lens and pose put the true corners within a pixel.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "detect/cpu_det.h"
#include "tools/detect_stream/board_truth.h"
#include "tools/synth/frame_categories.h"

namespace quorel {

namespace {

constexpr int kFrames = 12;
// Of the frames that show the whole board, at least this share is found.
constexpr double kFoundShare = 0.75;
constexpr double kCornerRms = 0.5;    // px, pooled over the accepted frames
constexpr double kReprojection = 1;   // px, worst accepted frame

struct WideLensScan {
  int wholeBoard = 0, found = 0, foundWhole = 0, wrongCorners = 0, corners = 0;
  double squaredError = 0, worstReprojection = 0;
  std::string describe() const {
    return "found " + std::to_string(found) + " (" + std::to_string(foundWhole) + " of " + std::to_string(wholeBoard) +
           " whole boards), corner RMS " + std::to_string(corners ? std::sqrt(squaredError / corners) : 0.0) +
           " px, wrong corners " + std::to_string(wrongCorners) + ", worst reprojection " +
           std::to_string(worstReprojection) + " px";
  }
};

WideLensScan measure(const synth::SynthScan& job) {
  const BoardSize board = BoardSize::of(job.render.board.columns, job.render.board.rows);
  CpuDet det(board);
  det.onEvent(synth::streamHeader(job, synth::SampleFormat::Luma));
  WideLensScan s;
  for (int i = 0; i < kFrames; ++i) {
    const synth::SynthFrame frame = synth::renderScanFrame(job, i);
    const BoardTruth truth = boardTruth(job, i);
    s.wholeBoard += truth.wholeBoardInFrame;
    const pnt message = synth::frameMessage(frame, synth::SampleFormat::Luma);
    det.onEvent(message);
    pnt map;
    if (!message.find("detection", map)) continue;
    ++s.found;
    s.foundWhole += truth.wholeBoardInFrame;
    const Detection detection = detectionFromMap(map, board);
    std::vector<Imath::V2f> present;
    for (const Imath::V2f& q : detection.corners.cells())
      if (isPresent(q)) present.push_back(q);
    const NearestError e = nearestCornerError(present, truth);
    s.wrongCorners += e.wrong;
    s.corners += e.corners - e.wrong;
    s.squaredError += e.squaredSum;
    const double reprojection = reprojectionError(detection, truth, job.scan.width, job.scan.height);
    EXPECT_TRUE(std::isfinite(reprojection)) << "frame " << i;
    s.worstReprojection = std::fmax(s.worstReprojection, reprojection);
  }
  return s;
}

class WideLens : public ::testing::TestWithParam<int> {};

TEST_P(WideLens, FindsMostWholeBoardsWithTheirCornersInPlace) {
  const synth::FrameCategory category = synth::wideLensCategories(kFrames)[GetParam()];
  synth::SynthScan job = category.job;
  job.render.supersample = 2;  // keeps the test quick; edges stay anti-aliased
  const WideLensScan s = measure(job);
  const std::string measured = std::string(category.name) + ": " + s.describe();
  ::testing::Test::RecordProperty(category.name, measured);
  // The scan must show whole boards, or the floor below says nothing.
  ASSERT_GE(s.wholeBoard, kFrames / 2) << measured;
  EXPECT_GE(s.foundWhole, std::ceil(kFoundShare * s.wholeBoard)) << measured;
  EXPECT_EQ(s.wrongCorners, 0) << measured;
  EXPECT_LT(std::sqrt(s.squaredError / std::max(s.corners, 1)), kCornerRms) << measured;
  EXPECT_LT(s.worstReprojection, kReprojection) << measured;
}

INSTANTIATE_TEST_SUITE_P(Categories, WideLens, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return info.param == 0 ? std::string("PageBoard") : std::string("NineBySix");
                         });

}  // namespace

}  // namespace quorel
