#include "tools/surface_fit/surface_fit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "tools/surface_fit/triangle_distance.h"
#include "tools/surface_fit/triangle_parts.h"
#include "tools/synth/object_truth.h"

namespace quorel {

namespace {

using V3 = Imath::V3d;

constexpr double kSampleSpacingVoxels = 2.0;  // the true surface is sampled this densely
// The mesh is sampled over its triangles' area: each triangle is cut into
// k x k equal parts with sides under this, and each part's centre stands
// for its area.
constexpr double kMeshSampleVoxels = 1.0;
constexpr double kCellsPerTolerance = 4.0;    // the lookup grid's cell, in tolerances

// Triangles filed by the grid cells their bounds (grown by the tolerance)
// touch, so a point meets only the triangles near it.
class TriangleGrid {
 public:
  TriangleGrid(const std::vector<Triangle>& triangles, double reach) : triangles_(triangles), reach_(reach) {
    lo_ = hi_ = triangles.front()[0];
    for (const Triangle& t : triangles)
      for (const V3& p : t)
        for (int a = 0; a < 3; ++a) lo_[a] = std::min(lo_[a], p[a]), hi_[a] = std::max(hi_[a], p[a]);
    lo_ -= V3(reach);
    hi_ += V3(reach);
    cell_ = kCellsPerTolerance * reach;
    for (int a = 0; a < 3; ++a) n_[a] = std::max(1, static_cast<int>(std::ceil((hi_[a] - lo_[a]) / cell_)));
    cells_.resize(static_cast<std::size_t>(n_[0]) * n_[1] * n_[2]);
    for (std::size_t i = 0; i < triangles.size(); ++i) {
      V3 tlo = triangles[i][0], thi = triangles[i][0];
      for (const V3& p : triangles[i])
        for (int a = 0; a < 3; ++a) tlo[a] = std::min(tlo[a], p[a]), thi[a] = std::max(thi[a], p[a]);
      const std::array<int, 3> from = cellOf(tlo - V3(reach)), to = cellOf(thi + V3(reach));
      for (int z = from[2]; z <= to[2]; ++z)
        for (int y = from[1]; y <= to[1]; ++y)
          for (int x = from[0]; x <= to[0]; ++x) cells_[index({x, y, z})].push_back(i);
    }
  }

  // A triangle lies within the reach of p.
  bool near(const V3& p) const {
    for (int a = 0; a < 3; ++a)
      if (p[a] < lo_[a] || p[a] > hi_[a]) return false;
    for (const std::size_t i : cells_[index(cellOf(p))]) {
      const Triangle& t = triangles_[i];
      if ((nearestOnTriangle(p, t[0], t[1], t[2]) - p).length() <= reach_) return true;
    }
    return false;
  }

 private:
  std::array<int, 3> cellOf(const V3& p) const {
    std::array<int, 3> c{};
    for (int a = 0; a < 3; ++a) c[a] = std::clamp(static_cast<int>((p[a] - lo_[a]) / cell_), 0, n_[a] - 1);
    return c;
  }
  std::size_t index(const std::array<int, 3>& c) const {
    return (static_cast<std::size_t>(c[2]) * n_[1] + c[1]) * n_[0] + c[0];
  }

  const std::vector<Triangle>& triangles_;
  double reach_;
  double cell_ = 1;
  V3 lo_, hi_;
  std::array<int, 3> n_{};
  std::vector<std::vector<std::size_t>> cells_;
};

struct AreaSample {
  double distance;  // voxels
  double area;
};

// The distance below which `share` of the area lies; `samples` sorted by distance.
double percentile(const std::vector<AreaSample>& samples, double total, double share) {
  double below = 0;
  for (const AreaSample& s : samples) {
    below += s.area;
    if (below >= share * total) return s.distance;
  }
  return samples.back().distance;
}

}  // namespace

SurfaceFit fitMeshToObject(const pnt& mesh, const synth::ObjectShape& shape, const V3& origin, double voxel,
                           double tolerance) {
  const cArray& vert = mesh.child("vert").rCa();
  const cArray& verti = mesh.child("verti").rCa();
  const auto vertex = [&](int32_t i) {
    const float* p = vert.as<float>() + 3 * static_cast<std::ptrdiff_t>(i);
    return origin + V3(p[0], p[1], p[2]);
  };
  std::vector<Triangle> triangles;
  std::vector<AreaSample> samples;
  double total = 0;
  const int32_t* index = verti.as<int32_t>();
  for (int64_t t = 0; t + 2 < verti.count(); t += 3) {
    Triangle triangle;
    for (int c = 0; c < 3; ++c) {
      if (index[t + c] < 0 || index[t + c] >= vert.ny) return {};
      triangle[c] = vertex(index[t + c]);
    }
    triangles.push_back(triangle);
    triangleParts(triangle, kMeshSampleVoxels * voxel, [&](const V3& p, double area, const Imath::V2d&) {
      samples.push_back({synth::distanceToObject(shape, p) / voxel, area});
      total += area;
    });
  }
  SurfaceFit fit;
  if (triangles.empty()) return fit;
  fit.triangles = triangles.size();
  std::sort(samples.begin(), samples.end(), [](const AreaSample& a, const AreaSample& b) { return a.distance < b.distance; });
  fit.median = percentile(samples, total, 0.5);
  fit.p90 = percentile(samples, total, 0.9);
  const TriangleGrid grid(triangles, tolerance * voxel);
  const std::vector<V3> truth = synth::objectSurfaceSamples(shape, kSampleSpacingVoxels * voxel);
  const auto covered = std::count_if(truth.begin(), truth.end(), [&](const V3& p) { return grid.near(p); });
  fit.coverage = truth.empty() ? 0.0 : static_cast<double>(covered) / static_cast<double>(truth.size());
  return fit;
}

}  // namespace quorel
