#pragma once
// The truth of any printed board in a synthetic frame: where the camera of
// the scan's frame puts each of its inner corners, and how far a finder's
// corners lie from them. The frame truth (tools/synth/frame_truth.h) holds
// the printed page's 12 x 7 corners only; a board of another size is
// projected here through the same camera.

#include <Imath/ImathVec.h>

#include <vector>

#include "detect/board_size.h"
#include "detect/detection.h"
#include "tools/synth/synth_scan.h"

namespace quorel {

struct BoardTruth {
  // Raw pixels of corner (column c, row r) at [r * columns + c].
  std::vector<Imath::V2d> corners;
  // Whether every corner was projected and lies inside the frame, at least
  // kBoardTruthMargin px from its border: the frames a finder that needs
  // the whole board can find.
  bool wholeBoardInFrame = false;
};

// px: how far inside the frame border a corner must lie to count as in view.
inline constexpr double kBoardTruthMargin = 3;

// The truth of frame `index` of a valid scan for its printed board
// (job.render.board).
BoardTruth boardTruth(const synth::SynthScan& job, int index);

// The distances of `found`'s corners (raw pixels) from the nearest true
// corner: a labelling-free comparison, which any finder's corner order
// allows; a corner further than kBoardTruthReach px counts as a wrong one.
struct NearestError {
  int corners = 0, wrong = 0;
  double squaredSum = 0;  // px^2 over the corners within reach
};
inline constexpr double kBoardTruthReach = 3;
NearestError nearestCornerError(const std::vector<Imath::V2f>& found, const BoardTruth& truth);

// The RMS, in lens-corrected pixels, of the distance between each true
// corner corrected through the detection's lens and the same corner
// projected through its pose, under the labelling (each axis read forwards
// or backwards) that puts the detection's corners nearest the truth: what
// the back-projection takes from the map. NaN when no corner compares.
double reprojectionError(const Detection& detection, const BoardTruth& truth, int width, int height);

}  // namespace quorel
