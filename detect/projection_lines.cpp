#include "detect/projection_lines.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <iomanip>
#include <ostream>

#include "detect/matrix4.h"
#include "quorel/diag.h"

using Imath::V2f;

namespace {

struct Projector {
  float s, co;
  explicit Projector(int direction, int angleCount) {
    const float theta = static_cast<float>((direction - 0.5) * kPi / (angleCount - 1));
    s = std::sin(theta);
    co = std::cos(theta);
  }
  float operator()(const V2f& p) const { return p.x * co - p.y * s; }
};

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
  if (!peaks_.isValid()) throw "ProjectionHistogram: no memory for the tables";
}

void findLinesByProjection(ProjectionHistogram& h, std::vector<LineFit>& lines, const std::vector<V2f>& points,
                           int minVotes, unsigned minRun, float gap) {
  // A bin gets at most one vote per point: fewer points than minVotes can make no peak.
  if (points.empty() || points.size() < static_cast<std::size_t>(std::max(minVotes, 0))) return;
  const int angles = h.angleCount_, binCount = h.binCount_;
  const std::size_t count = points.size();
  h.projected_.resize(count);
  h.binOf_.resize(count * static_cast<std::size_t>(angles));
  for (int i = 0; i < angles; ++i) {
    const Projector project(i, angles);
    float least = 1000000, most = -1000000;
    for (std::size_t k = 0; k < count; ++k) {
      const float v = project(points[k]);
      h.projected_[k] = v;
      least = std::min(least, v);
      most = std::max(most, v);
    }
    const float spread = most - least;
    const float min = static_cast<float>(least - 1 - 0.03 * spread);
    const float max = static_cast<float>(most + 1 + 0.03 * spread);
    const float scale = static_cast<float>(binCount - 2) / (max - min);
    std::fill(h.bins_.begin(), h.bins_.end(), 0);
    int* bins = h.binOf_.data() + static_cast<std::size_t>(i) * count;
    for (std::size_t k = 0; k < count; ++k) {
      const float position = binPosition(h.projected_[k], min, scale);
      if (!(position > -1 && position < binCount - 1)) indexError(min, max, max - min, position);
      const int t = static_cast<int>(position);
      bins[k] = t;
      ++h.bins_[t];
      ++h.bins_[t + 1];
    }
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

  for (int direction = 0; direction < angles; ++direction)
    for (int bin = 1; bin <= binCount - 2; ++bin) {
      if (*h.peaks_.address(direction, bin) == 0) continue;
      const int* bins = h.binOf_.data() + static_cast<std::size_t>(direction) * count;
      LineFit line;
      line.points.reserve(static_cast<std::size_t>(*h.peaks_.address(direction, bin)));  // its votes: one per point
      for (std::size_t k = 0; k < count; ++k)  // the points that voted for this bin
        if (bins[k] == bin || bins[k] == bin - 1) line.points.push_back(points[k]);
      line.leastSquares();
      if (line.size() >= 2) {
        line.keepPointsWithin(2.8f);
        line.fit();
      }
      if (line.size() >= 2) {
        const float bound = 1.4f * line.norm;
        line.points.clear();
        for (const V2f& p : points)
          if (line.scaledDistance(p.x, p.y) < bound) line.points.push_back(p);
        line.fit();
      }
      if (line.size() < static_cast<std::size_t>(std::max(minVotes, 0))) continue;
      if (gap != 0) line.keepLongRunsOfFitted(gap, minRun);  // fitted just above
      if (line.size() >= minRun) lines.push_back(std::move(line));
    }
}
