#include "detect/projection_lines.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <iomanip>
#include <ostream>
#include <utility>

#include "detect/simd_clones.h"
#include "geometry/matrix4.h"
#include "quorel/diag.h"
#include "quorel/error.h"

namespace quorel {

using Imath::V2f;

namespace {

// Projection of p on a direction given as (cos, sin) of its angle.
float project(const V2f& p, const V2f& direction) { return p.x * direction.x - p.y * direction.y; }

// Sums of products of such coordinates are exact in double.
bool hasSmallIntegerCoordinates(const V2f& p) {
  constexpr float kLimit = 1 << 16;
  return std::fabs(p.x) < kLimit && std::fabs(p.y) < kLimit && static_cast<float>(static_cast<int32_t>(p.x)) == p.x &&
         static_cast<float>(static_cast<int32_t>(p.y)) == p.y;
}

// Below this many points the sums of a fit to small integer coordinates stay below 2^53.
constexpr std::size_t kMaxExactCount = std::size_t{1} << 20;

// The least and the greatest of the values, in four independent chains so
// that the loop does not wait on one comparison after another.
std::pair<float, float> extremes(const float* values, std::size_t count) {
  float least[4] = {1000000, 1000000, 1000000, 1000000}, most[4] = {-1000000, -1000000, -1000000, -1000000};
  std::size_t k = 0;
  for (; k + 4 <= count; k += 4)
    for (int j = 0; j < 4; ++j) {
      least[j] = std::min(least[j], values[k + j]);
      most[j] = std::max(most[j], values[k + j]);
    }
  for (; k < count; ++k) {
    least[0] = std::min(least[0], values[k]);
    most[0] = std::max(most[0], values[k]);
  }
  return {std::min(std::min(least[0], least[1]), std::min(least[2], least[3])),
          std::max(std::max(most[0], most[1]), std::max(most[2], most[3]))};
}

// out := the points whose index passes the test, in order; branch-free, as
// the test passes about as often as not.
template <class Test>
void keepWhere(const std::vector<V2f>& points, std::vector<V2f>& out, Test test) {
  out.resize(points.size());
  std::size_t n = 0;
  for (std::size_t k = 0; k < points.size(); ++k) {
    out[n] = points[k];
    n += test(k) ? 1 : 0;
  }
  out.resize(n);
}

// votes[u] := the number of points in bin u or u - 1 (each point votes for
// its bin and the next). The points are counted into four tables in turn,
// so that runs of points in one bin do not wait on each other's increments.
void countVotes(const int* bins, std::size_t count, std::vector<int>& counts, std::vector<int>& votes) {
  const std::size_t binCount = votes.size();
  counts.assign(4 * binCount, 0);
  int* table[4] = {counts.data(), counts.data() + binCount, counts.data() + 2 * binCount, counts.data() + 3 * binCount};
  std::size_t k = 0;
  for (; k + 4 <= count; k += 4)
    for (int j = 0; j < 4; ++j) ++table[j][bins[k + j]];
  for (; k < count; ++k) ++table[0][bins[k]];
  int below = 0;
  for (std::size_t u = 0; u < binCount; ++u) {
    const int here = table[0][u] + table[1][u] + table[2][u] + table[3][u];
    votes[u] = here + below;
    below = here;
  }
}

// order := the indices of the points in bin `bin` - 1 or `bin`, ascending:
// the points of a peak. One branch-free pass over the direction's bins; a
// direction holds only a few peaks, and sorting all its points by bin
// instead waited on its own increments (runs of a line's pixels share a bin).
void pointsOfPeak(const int* bins, std::size_t count, int bin, std::vector<int>& order) {
  order.resize(count);
  const auto first = static_cast<unsigned>(bin - 1);
  std::size_t n = 0;
  for (std::size_t k = 0; k < count; ++k) {
    order[n] = static_cast<int>(k);
    n += static_cast<unsigned>(bins[k]) - first <= 1u ? 1 : 0;
  }
  order.resize(n);
}

// Bin of projection p as a float before truncation.
float binPosition(float p, float min, float scale) { return (p - min) * scale; }

[[noreturn]] void indexError(float min, float max, float range, float position) {
  std::ostream& out = diag();
  const auto old = out.precision(15);
  out << min << " fmin\n" << max << " fmax\n" << range << " range\n" << position << " ind\n";
  out << "error index \""
      << "bin outside the histogram"
      << "\"\n";
  out.precision(old);
  raiseNumericFailure("error index");
}

// Marks the middle of every plateau that follows a rise and ends in a fall
// with its value; everything else becomes 0. A run of equal values at the
// start counts as following a rise. in and out may not overlap.
template <class Read, class Write>
void markPlateauMiddles(int count, Read in, Write out) {
  int previous = in(0);
  bool rising = true;
  int start = 0;
  for (int u = 0; u < count; ++u) {
    out(u, 0);
    const int v = in(u);
    if (v > previous) {
      start = u;
      rising = true;
    } else if (v < previous && rising) {
      const int middle = start + (u - 1 - start) / 2;
      out(middle, in(middle));
      rising = false;
    }
    previous = v;
  }
}

}  // namespace

ProjectionHistogram::ProjectionHistogram(int angleCount, int binCount)
    : angleCount_(angleCount),
      binCount_(binCount),
      peaks_(angleCount, binCount),
      bins_(static_cast<std::size_t>(binCount)),
      column_(static_cast<std::size_t>(angleCount)) {
  assert(angleCount >= 2 && binCount >= 3);
  for (int i = 0; i < angleCount; ++i) {
    const float theta = static_cast<float>((i - 0.5) * kPi / (angleCount - 1));
    directions_.emplace_back(std::cos(theta), std::sin(theta));
  }
  if (!peaks_.isValid()) raiseError("ProjectionHistogram: no memory for the tables");
}

QUOREL_SIMD_CLONES void findLinesByProjection(ProjectionHistogram& h, std::vector<LineFit>& lines, const std::vector<V2f>& points,
                           int minVotes, unsigned minRun, float gap) {
  // A bin gets at most one vote per point: fewer points than minVotes can make no peak.
  if (points.empty() || points.size() < static_cast<std::size_t>(std::max(minVotes, 0))) return;
  const int angles = h.angleCount_, binCount = h.binCount_;
  const std::size_t count = points.size();
  const bool exactSums = count < kMaxExactCount && std::all_of(points.begin(), points.end(), hasSmallIntegerCoordinates);
  h.projected_.resize(count);
  h.binOf_.resize(count * static_cast<std::size_t>(angles));
  for (int i = 0; i < angles; ++i) {
    const V2f direction = h.directions_[static_cast<std::size_t>(i)];
    float* projected = h.projected_.data();
    for (std::size_t k = 0; k < count; ++k) projected[k] = project(points[k], direction);
    const auto [least, most] = extremes(projected, count);
    const float spread = most - least;
    const float min = static_cast<float>(least - 1 - 0.03 * spread);
    const float max = static_cast<float>(most + 1 + 0.03 * spread);
    const float scale = static_cast<float>(binCount - 2) / (max - min);
    int* bins = h.binOf_.data() + static_cast<std::size_t>(i) * count;
    const float last = static_cast<float>(binCount - 1);
    int outside = 0;  // branch-free, so that the loop vectorises
    for (std::size_t k = 0; k < count; ++k) {
      const float position = binPosition(projected[k], min, scale);
      const bool in = position > -1 && position < last;
      outside |= !in;
      bins[k] = static_cast<int>(in ? position : 0.0f);
    }
    if (outside != 0)
      for (std::size_t k = 0; k < count; ++k) {
        const float position = binPosition(projected[k], min, scale);
        if (!(position > -1 && position < binCount - 1)) indexError(min, max, max - min, position);
      }
    countVotes(bins, count, h.counts_, h.bins_);
    for (int& v : h.bins_)
      if (v < minVotes) v = 0;
    markPlateauMiddles(
        binCount, [&](int u) { return h.bins_[u]; }, [&](int u, int v) { *h.peaks_.address(i, u) = v; });
  }
  for (int g = 0; g < binCount; ++g) {
    for (int k = 0; k < angles; ++k) h.column_[k] = *h.peaks_.address(k, g);
    markPlateauMiddles(
        angles, [&](int k) { return h.column_[k]; }, [&](int k, int v) { *h.peaks_.address(k, g) = v; });
  }

  LineFit& line = h.candidate_;
  for (int direction = 0; direction < angles; ++direction) {
    for (int bin = 1; bin <= binCount - 2; ++bin) {
      if (*h.peaks_.address(direction, bin) == 0) continue;
      line.points.swap(h.near_);  // a fresh line that keeps the room of the last one
      line = LineFit{};
      line.exactSums = exactSums;
      line.points.swap(h.near_);
      pointsOfPeak(h.binOf_.data() + static_cast<std::size_t>(direction) * count, count, bin, h.merged_);
      line.points.clear();
      for (const int k : h.merged_) line.points.push_back(points[static_cast<std::size_t>(k)]);
      line.leastSquares();
      if (line.size() >= 2) {
        // The endpoints are found only once the points have settled.
        if (line.keepPointsWithin(2.8f) && line.size() >= 2) line.leastSquares();
        if (line.size() >= 2) {
          const float bound = 1.4f * line.norm;
          const LineFit& fitted = line;
          keepWhere(points, h.near_,
                    [&](std::size_t k) { return fitted.scaledDistance(points[k].x, points[k].y) < bound; });
          if (h.near_ == line.points) {
            line.findEnds();
          } else {
            line.points.swap(h.near_);
            if (line.size() < static_cast<std::size_t>(std::max(minVotes, 0))) continue;
            line.fit();
          }
        }
      }
      if (line.size() < static_cast<std::size_t>(std::max(minVotes, 0))) continue;
      if (gap != 0) line.keepLongRunsOfFitted(gap, minRun);  // fitted just above
      if (line.size() >= minRun) lines.push_back(line);
    }
  }
}

}  // namespace quorel
