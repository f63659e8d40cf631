#include "detect/line_fit.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace quorel {

using Imath::V2f;

namespace {

// Extremes of the projections start here and are kept truncated to
// integers (held as floats: every truncated float is one).
constexpr float kProjectionStart = 100000000;

float truncatedProjection(float p) { return std::trunc(std::clamp(p, -kProjectionStart, kProjectionStart)); }

}  // namespace

void LineFit::leastSquares() {
  // Sums in double: large pixel coordinates would cancel badly in float.
  const double n = static_cast<double>(points.size());
  double sx = 0, sy = 0, sxx = 0, sxy = 0, syy = 0;
  for (const V2f& p : points) {
    sx += p.x, sy += p.y;
    sxx += double{p.x} * p.x, sxy += double{p.x} * p.y, syy += double{p.y} * p.y;
  }
  const double mx = sx / n, my = sy / n;
  double la, lb, lc;
  const double spreadX = sxx - mx * n * mx, spreadY = syy - n * my * my;
  if (spreadY <= spreadX) {  // regression of y on x
    la = sxy - my * (mx * n);
    lb = mx * n * mx - sxx;
    lc = my * sxx - mx * sxy;
  } else {  // regression of x on y: steep and vertical lines
    la = n * my * my - syy;
    lb = sxy - my * mx * n;
    lc = mx * syy - my * sxy;
  }
  if (std::fabs(lb) > std::fabs(la)) {
    la /= lb, lc /= lb, lb = 1;
    if (la < 0) la = -la, lc = -lc, lb = -1;
  } else {
    lc /= la, lb /= la, la = 1;
  }
  a = static_cast<float>(la) + 0.0f;  // + 0 turns -0 into 0
  b = static_cast<float>(lb) + 0.0f;
  c = static_cast<float>(lc) + 0.0f;
  norm2 = a * a + b * b;
  norm = std::sqrt(norm2);
}

void LineFit::fit() {
  if (points.size() < 2) return;
  leastSquares();
  findEnds();
}

void LineFit::findEnds() {
  if (points.size() < 2) return;
  const float theta = direction();
  sinTheta_ = std::sin(-theta);
  cosTheta_ = std::cos(theta);
  findEndpointsAlong();
}

void LineFit::refitReordered() {
  if (!exactSums) return fit();
  if (points.size() >= 2) findEndpointsAlong();
}

void LineFit::findEndpointsAlong() {
  float least = kProjectionStart, greatest = -kProjectionStart;
  std::size_t first = 0, last = 0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const float p = points[i].x * cosTheta_ - points[i].y * sinTheta_;
    if (p < least) least = truncatedProjection(p), first = i;
    if (p > greatest) greatest = truncatedProjection(p), last = i;
  }
  x1 = points[first].x, y1 = points[first].y;
  x2 = points[last].x, y2 = points[last].y;
}

namespace {

// The ordering of points by distance from (x1, y1), ties by index, as keys:
// the distance's bits (a distance is never negative, so its bits order as
// its value) above the index. Sorting is skipped when the points are in
// order already; returns whether it reordered them.
bool orderFrom(const std::vector<V2f>& points, float x1, float y1, std::vector<uint64_t>& keys) {
  keys.resize(points.size());
  bool ordered = true;
  float previous = 0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const float d = planeLength(points[i].x - x1, points[i].y - y1);
    ordered = ordered && !(d < previous);
    previous = d;
    keys[i] = uint64_t{std::bit_cast<uint32_t>(d)} << 32 | i;
  }
  if (!ordered) std::sort(keys.begin(), keys.end());
  return !ordered;
}

std::size_t indexOf(uint64_t key) { return static_cast<std::size_t>(key & 0xFFFFFFFFu); }
float distanceOf(uint64_t key) { return std::bit_cast<float>(static_cast<uint32_t>(key >> 32)); }

// Scratch of the reorderings, kept between calls: the tile search runs them
// thousands of times per frame.
thread_local std::vector<uint64_t> orderKeys;
thread_local std::vector<V2f> reordered;

}  // namespace

void LineFit::sortAlongLine() {
  if (points.size() < 2) return;
  fit();
  sortFitted();
}

void LineFit::sortFitted() {
  if (points.size() < 2 || !orderFrom(points, x1, y1, orderKeys)) return;
  reordered.clear();
  for (const uint64_t key : orderKeys) reordered.push_back(points[indexOf(key)]);
  points.swap(reordered);
}

void LineFit::keepLongRuns(float gap, unsigned minRun) {
  if (points.size() < 2) return;
  fit();
  keepLongRunsOfFitted(gap, minRun);
}

void LineFit::keepLongRunsOfFitted(float gap, unsigned minRun) {
  if (points.size() < 2) return;
  const bool moved = orderFrom(points, x1, y1, orderKeys);
  reordered.clear();
  std::size_t runStart = 0;
  for (std::size_t k = 1; k <= orderKeys.size(); ++k) {
    const bool runEnds = k == orderKeys.size() || !(distanceOf(orderKeys[k]) - distanceOf(orderKeys[k - 1]) < gap);
    if (!runEnds) continue;
    if (k - runStart > minRun)
      for (std::size_t i = runStart; i < k; ++i) reordered.push_back(points[indexOf(orderKeys[i])]);
    runStart = k;
  }
  const bool allKept = reordered.size() == points.size();
  if (allKept && !moved) return;  // the fit would repeat itself
  points.swap(reordered);
  if (allKept)
    refitReordered();
  else
    fit();
}

bool LineFit::keepPointsWithin(float limit) {
  const float bound = limit * norm;
  return std::erase_if(points, [&](const V2f& p) { return !(scaledDistance(p.x, p.y) < bound); }) != 0;
}

float LineFit::direction() const { return std::atan2(a, -b); }

std::optional<V2f> lineCrossing(const LineFit& p, const LineFit& q) {
  const float d = p.a * q.b - q.a * p.b;
  if (d == 0) return std::nullopt;
  const V2f at((p.b * q.c - q.b * p.c) / d, (q.a * p.c - p.a * q.c) / d);
  if (!std::isfinite(at.x) || !std::isfinite(at.y)) return std::nullopt;
  return at;
}

}  // namespace quorel
