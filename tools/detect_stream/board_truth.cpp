#include "tools/detect_stream/board_truth.h"

#include <cmath>
#include <limits>
#include <optional>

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
      truth.corners.push_back(p.value_or(Imath::V2d(synth::kMissingCorner, synth::kMissingCorner)));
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
    if (best > kBoardTruthReach)
      ++e.wrong;
    else
      e.squaredSum += best * best;
  }
  return e;
}

}  // namespace quorel
