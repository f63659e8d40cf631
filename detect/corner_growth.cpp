#include "detect/corner_growth.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "detect/corner_lattice.h"
#include "detect/half_size.h"

namespace quorel {

using Imath::V2f;

namespace {

// A neighbour lies along an edge direction within this angle (20 degrees),
// as the lattice links them.
const float kAlongCos = std::cos(0.35f);
// Seen in perspective, one cell's step differs from the next one's; the
// ratio of the last two steps carries on, within these bounds (beyond them
// one of the two skipped a corner).
constexpr float kStepRatioMin = 0.7f, kStepRatioMax = 1.4f;
// A corner this close to the prediction (share of the step) is already there.
constexpr float kTakenShare = 0.5f;
// A refined corner farther from the prediction than this share of the step
// is some other feature's.
constexpr float kReachShare = 0.25f;

V2f unit(V2f v) {
  const float length = planeLength(v.x, v.y);
  return length > 0 ? V2f(v.x / length, v.y / length) : V2f(0, 0);
}

// The corner of points nearest to `from` along `axis` (a unit vector), or none.
std::optional<V2f> nearestAlong(const std::vector<V2f>& points, V2f from, V2f axis) {
  std::optional<V2f> best;
  float reach = INFINITY;
  for (const V2f& p : points) {
    const V2f d = p - from;
    const float length = planeLength(d.x, d.y);
    if (length > 0 && length < reach && d.x * axis.x + d.y * axis.y > kAlongCos * length) {
      reach = length;
      best = p;
    }
  }
  return best;
}

bool taken(const std::vector<V2f>& points, V2f at, float radius) {
  return std::any_of(points.begin(), points.end(), [&](const V2f& p) { return (p - at).length() < radius; });
}

// The corner one step ahead of `corner` along `axis`, predicted from the
// corners behind it; none when it has no neighbour behind.
std::optional<V2f> predictAhead(const std::vector<V2f>& points, V2f corner, V2f axis, float& step) {
  const std::optional<V2f> behind = nearestAlong(points, corner, -axis);
  if (!behind) return std::nullopt;
  V2f stride = corner - *behind;
  step = stride.length();
  if (const std::optional<V2f> further = nearestAlong(points, *behind, -axis)) {
    const float before = (*behind - *further).length();
    if (before > 0) stride *= std::clamp(step / before, kStepRatioMin, kStepRatioMax);
  }
  return corner + stride;
}

// Whether a corner found at full-size position `at` passes the X-corner test
// of the search's image along the predicting corner's directions.
bool passesSearchTest(V2f at, const CornerCluster& from, const SearchImage& search) {
  const V2f there = search.scale == 1 ? at : (at - V2f(0.5f, 0.5f)) / static_cast<float>(search.scale);
  const CornerCluster probe{1, there.x, there.y, from.dir1, from.dir2};
  return isXCornerOfCluster(probe, search.gray);
}

}  // namespace

int growCorners(std::vector<CornerCluster>& clusters, std::vector<V2f>& cornerPoints, const cImage<float>& fullGray,
                const SearchImage& search) {
  if (clusters.size() > kLatticeMaxCorners) return 0;
  const std::size_t before = clusters.size();
  // A corner added gives its neighbours a corner behind them, or is one to
  // predict from itself: the rounds go on until one adds nothing.
  for (int round = 0; round < kGrowthRounds; ++round) {
    const std::size_t roundEnd = clusters.size();
    for (std::size_t i = 0; i < roundEnd && clusters.size() <= kLatticeMaxCorners; ++i) {
      const CornerCluster from = clusters[i];
      const V2f corner = cornerPoints[i], e1 = unit(from.dir1), e2 = unit(from.dir2);
      for (const V2f& axis : {e1, -e1, e2, -e2}) {
        float step = 0;
        const std::optional<V2f> ahead = predictAhead(cornerPoints, corner, axis, step);
        if (!ahead || taken(cornerPoints, *ahead, kTakenShare * step)) continue;
        const std::optional<V2f> at = refineXCorner(fullGray, *ahead);
        if (!at || (*at - *ahead).length() > kReachShare * step || taken(cornerPoints, *at, kTakenShare * step) ||
            !passesSearchTest(*at, from, search))
          continue;
        clusters.push_back({1, at->x, at->y, from.dir1, from.dir2});
        cornerPoints.push_back(*at);
      }
    }
    if (clusters.size() == roundEnd) break;
  }
  return static_cast<int>(clusters.size() - before);
}

}  // namespace quorel
