/*
 * Projects each inner corner of the scan's printed board through the camera of one frame, then
 * measures a finder's corners against that truth. nearestCornerError compares by nearest truth
 * corner, with no labelling. reprojectionError first picks the axis flip that best fits the
 * detected grid, then compares each true corner, corrected by the detection's lens, with the same
 * label projected by its pose.
 */
#include "tools/detect_stream/board_truth.h"

#include <cmath>
#include <limits>
#include <optional>

#include "geometry/lens_model.h"
#include "geometry/pose_matrix.h"
#include "tools/synth/scan_path.h"

namespace quorel {

BoardTruth boardTruth(const synth::SynthScan& job, int index) {
  const synth::SynthCamera camera = synth::framePose(job.scan, index).camera;
  const synth::PageBoard& board = job.render.board;
  BoardTruth truth;
  truth.wholeBoardInFrame = true;
  for (int r = 0; r < board.rows; ++r)
    for (int c = 0; c < board.columns; ++c) {
      const std::optional<Imath::V2d> p = camera.project({double(c), double(r), 0.0});
      // An unprojectable corner is stored as kMissingCorner in both coordinates, so index r *
      // columns + c stays aligned with the grid.
      truth.corners.push_back(p.value_or(Imath::V2d(synth::kMissingCorner, synth::kMissingCorner)));
      // For a width of 640, x must lie within [3, 636]. Any corner outside this range, or
      // unprojected, clears wholeBoardInFrame.
      const bool inside = p && p->x >= kBoardTruthMargin && p->y >= kBoardTruthMargin &&
                          p->x <= job.scan.width - 1 - kBoardTruthMargin &&
                          p->y <= job.scan.height - 1 - kBoardTruthMargin;
      truth.wholeBoardInFrame = truth.wholeBoardInFrame && inside;
    }
  return truth;
}

NearestError nearestCornerError(const std::vector<Imath::V2f>& found, const BoardTruth& truth) {
  NearestError e;
  for (const Imath::V2f& q : found) {
    double best = std::numeric_limits<double>::infinity();
    for (const Imath::V2d& p : truth.corners) best = std::fmin(best, std::hypot(q.x - p.x, q.y - p.y));
    ++e.corners;
    // A truth with no corners leaves best at infinity, so every found corner counts as wrong. A
    // distance of 2.5 px adds 6.25, while 3.5 px counts as wrong.
    if (best > kBoardTruthReach)
      ++e.wrong;
    else
      e.squaredSum += best * best;
  }
  return e;
}

double reprojectionError(const Detection& detection, const BoardTruth& truth, int width, int height) {
  const CornerGrid& grid = detection.corners;
  const int columns = grid.columns(), rows = grid.rows();
  // The truth must match the detected grid's size; a board of another size cannot be labelled.
  if (truth.corners.size() != static_cast<std::size_t>(columns * rows)) return std::nan("");
  // The labelling: true corner of label (c, r) for each axis flip.
  const auto trueAt = [&](int flip, int c, int r) {
    const int tc = (flip & 1) ? columns - 1 - c : c, tr = (flip & 2) ? rows - 1 - r : r;
    return truth.corners[static_cast<std::size_t>(tr * columns + tc)];
  };
  int bestFlip = -1;
  double bestSum = std::numeric_limits<double>::infinity();
  for (int flip = 0; flip < 4; ++flip) {
    double sum = 0;
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < columns; ++c)
        if (isPresent(grid[r][c])) sum += (trueAt(flip, c, r) - Imath::V2d(grid[r][c])).length2();
    // The comparison is strict, so the first flip with the lowest sum wins. With no present
    // corners, every sum is 0 and flip 0 is chosen.
    if (sum < bestSum) bestSum = sum, bestFlip = flip;
  }
  const PoseMatrix pose = PoseMatrix::forFrame(width, height, detection.pose);
  const LensModel lens = LensModel::ofPose(detection.pose, width);
  double sum = 0;
  int n = 0;
  // Every true corner is compared, not only the detected ones, so the pose is judged across the
  // whole board.
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) {
      const Imath::V2d p = trueAt(bestFlip, c, r);
      if (p.x == synth::kMissingCorner) continue;
      sum += (lens.correctedPixel(p) - pose.project(c, r, 0)).length2();
      ++n;
    }
  return n == 0 ? std::nan("") : std::sqrt(sum / n);
}

}  // namespace quorel
