#include "detect/line_fit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>

using Imath::V2f;

namespace {

// Extremes of the projections start here and are kept truncated to integers.
constexpr int32_t kProjectionStart = 100000000;

int32_t truncatedProjection(float p) {
  return static_cast<int32_t>(
      std::clamp(p, -static_cast<float>(kProjectionStart), static_cast<float>(kProjectionStart)));
}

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
  const float theta = direction();
  const float s = std::sin(-theta), co = std::cos(theta);
  int32_t least = kProjectionStart, greatest = -kProjectionStart;
  std::size_t first = 0, last = 0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const float p = points[i].x * co - points[i].y * s;
    if (p < static_cast<float>(least)) least = truncatedProjection(p), first = i;
    if (p > static_cast<float>(greatest)) greatest = truncatedProjection(p), last = i;
  }
  x1 = points[first].x, y1 = points[first].y;
  x2 = points[last].x, y2 = points[last].y;
}

namespace {

// Indices of the points ordered by distance from (x1, y1), ties by index,
// with the distances.
void orderFrom(const std::vector<V2f>& points, float x1, float y1, std::vector<std::size_t>& order,
               std::vector<float>& distance) {
  distance.resize(points.size());
  for (std::size_t i = 0; i < points.size(); ++i) distance[i] = planeLength(points[i].x - x1, points[i].y - y1);
  order.resize(points.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](std::size_t l, std::size_t r) { return distance[l] < distance[r]; });
}

}  // namespace

void LineFit::sortAlongLine() {
  if (points.size() < 2) return;
  fit();
  sortFitted();
}

void LineFit::sortFitted() {
  if (points.size() < 2) return;
  std::vector<std::size_t> order;
  std::vector<float> distance;
  orderFrom(points, x1, y1, order, distance);
  std::vector<V2f> sorted;
  sorted.reserve(points.size());
  for (std::size_t i : order) sorted.push_back(points[i]);
  points = std::move(sorted);
}

void LineFit::keepLongRuns(float gap, unsigned minRun) {
  if (points.size() < 2) return;
  fit();
  keepLongRunsOfFitted(gap, minRun);
}

void LineFit::keepLongRunsOfFitted(float gap, unsigned minRun) {
  if (points.size() < 2) return;
  std::vector<std::size_t> order;
  std::vector<float> distance;
  orderFrom(points, x1, y1, order, distance);
  std::vector<V2f> kept;
  std::size_t runStart = 0;
  for (std::size_t k = 1; k <= order.size(); ++k) {
    const bool runEnds = k == order.size() || !(distance[order[k]] - distance[order[k - 1]] < gap);
    if (!runEnds) continue;
    if (k - runStart > minRun)
      for (std::size_t i = runStart; i < k; ++i) kept.push_back(points[order[i]]);
    runStart = k;
  }
  points = std::move(kept);
  fit();
}

void LineFit::keepPointsWithin(float limit) {
  const float bound = limit * norm;
  std::erase_if(points, [&](const V2f& p) { return !(scaledDistance(p.x, p.y) < bound); });
}

float LineFit::direction() const { return std::atan2(a, -b); }

std::optional<V2f> lineCrossing(const LineFit& p, const LineFit& q) {
  const float d = p.a * q.b - q.a * p.b;
  if (d == 0) return std::nullopt;
  const V2f at((p.b * q.c - q.b * p.c) / d, (q.a * p.c - p.a * q.c) / d);
  if (!std::isfinite(at.x) || !std::isfinite(at.y)) return std::nullopt;
  return at;
}
