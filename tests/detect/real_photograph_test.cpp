// Real camera photographs of a printed 9 x 6 board (Debian's opencv-doc):
// the detection, set to that board, finds every board OpenCV's finder
// finds, and its corners agree with OpenCV's sub-pixel corners, stored in
// tests/data/real_boards/corners.txt (make_corners.py made them). Set to
// the printed page's board it accepts none of them.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "detect/cpu_det.h"
#include "support/real_photographs.h"

namespace quorel {

namespace {

using real_photographs::Reference;
constexpr BoardSize kPhotographBoard = real_photographs::kBoard;
constexpr double kMostRmsPixels = 0.25;  // against OpenCV's cornerSubPix, over all accepted corners
constexpr double kMostPhotographRmsPixels = 0.4;  // over one photograph's
constexpr double kMostCornerPixels = 1;  // any accepted corner: no stray match
constexpr double kSameCornerPixels = 3;  // a detected corner this close to one of OpenCV's is that corner

// The photograph run through `det`; the frame afterwards.
pnt detectPhotograph(CpuDet& det, const JpegImage& image) {
  det.onEvent(real_photographs::headerOf(image));
  const pnt frame = real_photographs::frameOf(image);
  det.onEvent(frame);
  return frame;
}

// How the present positions of a grid compare with OpenCV's corners.
struct Agreement {
  int present = 0;
  int near = 0;  // within kSameCornerPixels of one of OpenCV's
  double rmsPixels = 0;  // over those
  double worstPixels = 0;  // over all present corners
};

Agreement agreement(const CornerGrid& grid, const std::vector<Imath::V2f>& reference) {
  Agreement a;
  double sum = 0;
  for (const Imath::V2f& p : grid.cells()) {
    if (!isPresent(p)) continue;
    ++a.present;
    double nearest = 1e9;
    for (const Imath::V2f& q : reference) nearest = std::min(nearest, double((p - q).length()));
    a.worstPixels = std::max(a.worstPixels, nearest);
    if (nearest > kSameCornerPixels) continue;
    ++a.near;
    sum += nearest * nearest;
  }
  a.rmsPixels = a.near == 0 ? 0 : std::sqrt(sum / a.near);
  return a;
}

class RealPhotographs : public testing::Test {
 protected:
  void SetUp() override {
    refs_ = real_photographs::references(std::string(QUOREL_TEST_DATA) + "/real_boards/corners.txt");
    ASSERT_FALSE(refs_.empty()) << "no reference corners";
    for (const Reference& r : refs_)
      if (real_photographs::photographFile(r).empty())
        GTEST_SKIP() << r.name << " is missing from " << real_photographs::kFolder
                     << ": install opencv-doc (scripts/install-deps)";
  }
  JpegImage photograph(const Reference& r) const {
    return real_photographs::readPhotograph(real_photographs::photographFile(r));
  }
  std::vector<Reference> refs_;
};

// The board is found in every photograph where OpenCV finds it: the grid
// is numbered on its corners, and the pose is accepted (in half of them only
// with the lens's square term: the camera's barrel is strong). The corners
// agree with OpenCV's: within kMostRmsPixels over all photographs, no
// photograph's far off, and no corner a stray match.
TEST_F(RealPhotographs, EveryBoardOpenCvFindsIsFound) {
  int boards = 0, accepted = 0, corners = 0;
  double squares = 0;
  for (const Reference& r : refs_) {
    if (r.corners.empty()) continue;
    ++boards;
    CpuDet det(kPhotographBoard);
    const pnt frame = detectPhotograph(det, photograph(r));
    EXPECT_GE(agreement(det.grid(), r.corners).near, kFitMinCorners) << r.name << ": the grid misses the board";
    pnt map;
    if (!frame.find("detection", map)) continue;
    ++accepted;
    const Agreement fit = agreement(detectionFromMap(map, kPhotographBoard).corners, r.corners);
    EXPECT_GE(fit.near, kFitMinCorners) << r.name;
    EXPECT_LT(fit.rmsPixels, kMostPhotographRmsPixels) << r.name;
    EXPECT_LT(fit.worstPixels, kMostCornerPixels) << r.name;
    corners += fit.near;
    squares += fit.rmsPixels * fit.rmsPixels * fit.near;
    std::printf("%s: accepted, %d of %d corners within %.0f px of OpenCV's, rms %.3f px, worst %.2f px\n",
                r.name.c_str(), fit.near, fit.present, kSameCornerPixels, fit.rmsPixels, fit.worstPixels);
  }
  EXPECT_EQ(boards, 26);
  EXPECT_EQ(accepted, boards);
  ASSERT_GT(accepted, 0);
  const double rms = std::sqrt(squares / corners);
  EXPECT_LT(rms, kMostRmsPixels);
  std::printf("pose accepted in %d of %d photographs; corners %.3f px rms from OpenCV's\n", accepted, boards, rms);
}

TEST_F(RealPhotographs, ThePrintedPagesBoardIsNotAccepted) {
  for (const Reference& r : refs_) {
    CpuDet det;
    EXPECT_FALSE(detectPhotograph(det, photograph(r)).has("detection")) << r.name;
  }
}

}  // namespace

}  // namespace quorel
