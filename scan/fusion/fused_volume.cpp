#include "scan/fusion/fused_volume.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace quorel {

namespace {

// Beside carved space: a carved six-neighbour, or the cube's sides or top.
bool besideCarved(const Grid<float>& solid, int32_t i, int32_t j, int32_t k) {
  const int32_t n = solid.side;
  if (i == 0 || j == 0 || i == n - 1 || j == n - 1 || k == n - 1) return true;
  return !(solid.at(i - 1, j, k) > 0) || !(solid.at(i + 1, j, k) > 0) || !(solid.at(i, j - 1, k) > 0) ||
         !(solid.at(i, j + 1, k) > 0) || (k > 0 && !(solid.at(i, j, k - 1) > 0)) || !(solid.at(i, j, k + 1) > 0);
}

// One chamfer sweep: each voxel takes the least of its own depth and its
// neighbours' (those already swept, `sign` the sweep's direction) plus the
// step between them.
void sweep(Grid<float>& depth, int sign) {
  const int32_t n = depth.side;
  static const float kStep[3] = {1.0f, std::sqrt(2.0f), std::sqrt(3.0f)};
  const int32_t first = sign > 0 ? 0 : n - 1, last = sign > 0 ? n : -1;
  for (int32_t k = first; k != last; k += sign)
    for (int32_t j = first; j != last; j += sign)
      for (int32_t i = first; i != last; i += sign) {
        float& d = depth.at(i, j, k);
        if (d <= 0.5f) continue;  // carved, or on the surface: fixed
        // The 13 neighbours that come before in this sweep's order.
        for (int32_t dk = -1; dk <= 0; ++dk)
          for (int32_t dj = -1; dj <= 1; ++dj)
            for (int32_t di = -1; di <= 1; ++di) {
              if (dk == 0 && (dj > 0 || (dj == 0 && di >= 0))) continue;
              const int32_t a = i + sign * di, b = j + sign * dj, c = k + sign * dk;
              if (!depth.inside(a, b, c)) continue;
              const float there = depth.at(a, b, c);
              if (there <= kCarvedDepth) continue;
              d = std::min(d, there + kStep[std::abs(di) + std::abs(dj) + std::abs(dk) - 1]);
            }
      }
}

}  // namespace

Grid<float> hullDepth(const Grid<float>& solid) {
  const int32_t n = solid.side;
  Grid<float> depth(n, std::numeric_limits<float>::infinity());
  for (int32_t k = 0; k < n; ++k)
    for (int32_t j = 0; j < n; ++j)
      for (int32_t i = 0; i < n; ++i) {
        const float share = solid.at(i, j, k);
        if (!(share > 0)) depth.at(i, j, k) = kCarvedDepth;
        else if (besideCarved(solid, i, j, k)) depth.at(i, j, k) = share - 0.5f;
      }
  sweep(depth, 1);
  sweep(depth, -1);
  return depth;
}

std::array<double, 3> hullOutward(const Grid<float>& depth, int32_t i, int32_t j, int32_t k) {
  // Outside the cube counts as carved, below it as the page's solid.
  const auto at = [&](int32_t a, int32_t b, int32_t c) {
    if (c < 0) return depth.at(a, b, 0);
    return depth.inside(a, b, c) ? depth.at(a, b, c) : kCarvedDepth;
  };
  std::array<double, 3> g{at(i - 1, j, k) - at(i + 1, j, k), at(i, j - 1, k) - at(i, j + 1, k),
                          at(i, j, k - 1) - at(i, j, k + 1)};
  const double length = std::sqrt(g[0] * g[0] + g[1] * g[1] + g[2] * g[2]);
  if (length == 0) return {0, 0, 0};
  for (double& v : g) v /= length;
  return g;
}

namespace {

constexpr std::array<std::array<int32_t, 3>, 6> kFaceSteps{
    {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}}};

// Moves `v` to its shallowest six-neighbour, when that is shallower: a
// path of face steps cannot slip past a shell one voxel thick, as a
// diagonal step could.
bool shallower(const Grid<float>& depth, std::array<int32_t, 3>& v) {
  std::array<int32_t, 3> best = v;
  float least = depth.at(v[0], v[1], v[2]);
  for (const auto& f : kFaceSteps) {
    const int32_t a = v[0] + f[0], b = v[1] + f[1], c = v[2] + f[2];
    if (!depth.inside(a, b, c)) continue;
    const float d = depth.at(a, b, c);
    if (d > kCarvedDepth && d < least) {
      least = d;
      best = {a, b, c};
    }
  }
  if (best == v) return false;
  v = best;
  return true;
}

// The voxel is the outermost peak of its edge shell: no deeper face
// neighbour holds a larger sum; down the depth to the hull's surface the
// sums stay at or below its own while the shell lasts, the path never
// meets another shell once it leaves this one, and it ends on a part of
// the hull no silhouette holds (behind a held surface lies the object).
bool outermostPeak(const Grid<float>& depth, const Grid<float>& edges, float threshold, const Grid<uint8_t>& held,
                   int32_t i, int32_t j, int32_t k, std::vector<std::size_t>& path) {
  path.clear();
  const float own = edges.at(i, j, k);
  const float ownDepth = depth.at(i, j, k);
  for (const auto& f : kFaceSteps) {
    const int32_t a = i + f[0], b = j + f[1], c = k + f[2];
    if (depth.inside(a, b, c) && depth.at(a, b, c) > ownDepth && edges.at(a, b, c) > own) return false;
  }
  // Every shallower face neighbour outside the shell is empty, not only
  // the path's first step: the surface turns there, not beyond.
  for (const auto& f : kFaceSteps) {
    const int32_t a = i + f[0], b = j + f[1], c = k + f[2];
    if (depth.inside(a, b, c) && depth.at(a, b, c) > kCarvedDepth && depth.at(a, b, c) < ownDepth &&
        edges.at(a, b, c) <= threshold)
      path.push_back(depth.index(a, b, c));
  }
  std::array<int32_t, 3> v{i, j, k};
  bool inShell = true;
  while (depth.at(v[0], v[1], v[2]) > 0.5f && shallower(depth, v)) {
    const float e = edges.at(v[0], v[1], v[2]);
    if (e <= threshold) inShell = false;
    else if (!inShell || e > own) return false;
    path.push_back(depth.index(v[0], v[1], v[2]));
  }
  return held.at(v[0], v[1], v[2]) == 0;
}

// The depth of the shell's peak within the voxel: the vertex of the
// parabola through the sums of the voxel and of its shallowest and deepest
// face neighbours (the shell's profile across the surface), so that the
// surface does not snap to voxel centres. A peak's neighbours hold no
// larger sum, so the vertex lies within half a step of the centre.
float peakDepth(const Grid<float>& depth, const Grid<float>& edges, int32_t i, int32_t j, int32_t k) {
  const float own = depth.at(i, j, k);
  float outDepth = own, inDepth = own, outSum = 0, inSum = 0;
  for (const auto& f : kFaceSteps) {
    const int32_t a = i + f[0], b = j + f[1], c = k + f[2];
    if (!depth.inside(a, b, c)) continue;
    const float d = depth.at(a, b, c);
    if (d > kCarvedDepth && d < outDepth) outDepth = d, outSum = edges.at(a, b, c);
    if (d > inDepth) inDepth = d, inSum = edges.at(a, b, c);
  }
  if (outDepth == own || inDepth == own) return own;
  const float e = edges.at(i, j, k);
  const float curvature = outSum - 2 * e + inSum;
  if (!(curvature < 0)) return own;
  const float t = std::clamp(0.5f * (outSum - inSum) / curvature, -0.5f, 0.5f);  // toward the inside
  return own + t * (t < 0 ? own - outDepth : inDepth - own);
}

}  // namespace

Grid<float> surfaceDepths(const Grid<float>& depth, const Grid<float>& edges, float threshold,
                          const Grid<uint8_t>& held, Grid<uint8_t>* peaks) {
  const int32_t n = depth.side;
  Grid<float> fixed(n, std::numeric_limits<float>::quiet_NaN());
  // The space a sample's path crosses to the hull's surface is empty: the
  // surface's depth along it is the sample's. Where paths cross, the
  // deeper holds (the voxel is empty by both); samples and held voxels
  // keep their own.
  Grid<float> over(n, -std::numeric_limits<float>::infinity());
  std::vector<std::size_t> path;
  for (int32_t k = 0; k < n; ++k)
    for (int32_t j = 0; j < n; ++j)
      for (int32_t i = 0; i < n; ++i) {
        const float d = depth.at(i, j, k);
        if (!(d > kCarvedDepth)) continue;
        if (held.at(i, j, k) != 0) {
          fixed.at(i, j, k) = 0.0f;
        } else if (edges.at(i, j, k) > threshold && outermostPeak(depth, edges, threshold, held, i, j, k, path)) {
          const float surface = std::max(peakDepth(depth, edges, i, j, k), 0.0f);
          fixed.at(i, j, k) = surface;
          for (const std::size_t at : path) over.cells[at] = std::max(over.cells[at], surface);
          if (peaks) peaks->at(i, j, k) = 1;
        }
      }
  for (std::size_t at = 0; at < fixed.cells.size(); ++at)
    if (std::isnan(fixed.cells[at]) && std::isfinite(over.cells[at])) fixed.cells[at] = over.cells[at];
  return fixed;
}

Grid<float> fusedField(const Grid<float>& depth, const Grid<float>& standOff) {
  Grid<float> field(depth.side, kCarvedDepth);
  for (std::size_t at = 0; at < field.cells.size(); ++at)
    if (depth.cells[at] > kCarvedDepth) field.cells[at] = depth.cells[at] - standOff.cells[at];
  return field;
}

}  // namespace quorel
