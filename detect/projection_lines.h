#pragma once
// Line finding by projection: points are projected on a fan of directions
// theta_i = (i - 0.5) pi / (A - 1), i = 0 .. A-1, voted into B offset bins
// per direction (each point votes for two neighbouring bins), and every cell
// of the direction x offset table that is a plateau middle both along the
// offsets and along the directions gives a candidate line, fitted to the
// points that voted for it and then to all points near it.

#include <vector>

#include "detect/image.h"
#include "detect/line_fit.h"
#include "detect/numeric_failure.h"

namespace quorel {

// The work tables of one search; sized once, reusable.
class ProjectionHistogram {
 public:
  // angleCount >= 2, binCount >= 3 (asserted). Throws
  // "ProjectionHistogram: no memory for the tables".
  ProjectionHistogram(int angleCount, int binCount);

  int angleCount() const { return angleCount_; }
  int binCount() const { return binCount_; }

 private:
  friend void findLinesByProjection(ProjectionHistogram&, std::vector<LineFit>&, const std::vector<Imath::V2f>&, int,
                                    unsigned, float);
  int angleCount_;
  int binCount_;
  cImage<int> peaks_;             // angleCount rows x binCount columns
  std::vector<Imath::V2f> directions_;  // (cos, sin) of each direction's angle
  std::vector<int> bins_;         // votes of the direction in progress
  std::vector<int> counts_;       // points per bin of the direction in progress, in four tables
  std::vector<int> column_;       // one column of peaks_, for the second peak pass
  std::vector<float> projected_;  // projections of the points on the direction in progress
  std::vector<int> binOf_;        // direction d, point i: bin of the point at d * count + i
  std::vector<int> merged_;       // the point indices of the peak in progress
  LineFit candidate_;             // the line of the peak in progress
  std::vector<Imath::V2f> near_;  // the points near the candidate's fit
};

// Appends one LineFit per accepted peak to `lines`: the peak's points, then
// the points within 2.8 px of their fit, then all points within 1.4 px of
// that; lines with fewer than minVotes points are dropped; with a non-zero
// gap only runs of more than minRun points stay (keepLongRuns), and lines
// with fewer than minRun points are dropped. Every line appended with 2 or
// more points is fitted to its points as they stand. Bins with fewer than
// minVotes votes take no part in the peak search.
// Throws NumericFailure "error index" when a projection falls outside the
// bins (only a non-finite coordinate can cause it), after printing the bin
// range on diag().
void findLinesByProjection(ProjectionHistogram& histogram, std::vector<LineFit>& lines,
                           const std::vector<Imath::V2f>& points, int minVotes, unsigned minRun, float gap);

}  // namespace quorel
