#include "scan/surface/hull_bound.h"

#include <Imath/ImathVec.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "mesh/geometry.h"
#include "quorel/error.h"
#include "quorel/numbers.h"
#include "scan/surface/hull_surface.h"
#include "scan/carve/hull_voxels.h"
#include "scan/surface/surface_parts.h"

namespace quorel {

namespace {

using V3 = Imath::V3d;

Grid<uint8_t> solidGrid(const CarvedHull& hull) {
  Grid<uint8_t> grid(hull.side());
  for (int32_t k = 0; k < grid.side; ++k)
    for (int32_t j = 0; j < grid.side; ++j)
      for (int32_t i = 0; i < grid.side; ++i) grid.at(i, j, k) = hull.solid(i, j, k) ? 1 : 0;
  return grid;
}

// Marks the voxels the triangle passes through, sampled at half a voxel,
// and adds the samples with the triangle's inward normal to `samples`.
void markTriangle(const CarvedHull& hull, const V3& a, const V3& b, const V3& c, Grid<uint8_t>& marks,
                  std::vector<SurfacePoint>& samples) {
  const V3 normal = (b - a).cross(c - a);
  const V3 inward = normal.length() > 0 ? normal.normalized() : V3(0);
  const double step = 0.5 * std::min({hullVoxelSize(hull).x, hullVoxelSize(hull).y, hullVoxelSize(hull).z});
  const int32_t n = std::max(1, static_cast<int32_t>(std::ceil(std::max((b - a).length(), (c - a).length()) / step)));
  for (int32_t s = 0; s <= n; ++s)
    for (int32_t t = 0; s + t <= n; ++t) {
      const V3 p = a + (b - a) * (double(s) / n) + (c - a) * (double(t) / n);
      std::array<int32_t, 3> v{};
      if (!hullVoxelOf(hull, p, v)) continue;
      marks.at(v[0], v[1], v[2]) = 1;
      samples.push_back({p, inward});
    }
}

double triangleArea(const cArray& vert, const int32_t* corners) {
  const V3 a = vertexAt(vert, corners[0]), b = vertexAt(vert, corners[1]), c = vertexAt(vert, corners[2]);
  return (b - a).cross(c - a).length() / 2;
}

double surfaceArea(const cArray& vert, const std::vector<int32_t>& triangles) {
  double area = 0;
  for (std::size_t f = 0; f + 2 < triangles.size(); f += 3) area += triangleArea(vert, &triangles[f]);
  return area;
}

// The vertices of an inward-facing surface with their inward normals.
std::vector<SurfacePoint> surfacePoints(const pnt& surface) {
  const cArray& vert = surface.child("vert").rCa();
  const cArray& verti = surface.child("verti").rCa();
  std::vector<float> normals(static_cast<std::size_t>(vert.count()));
  accumulateVertexNormals(vert.as<float>(), vert.ny, verti.as<int32_t>(), verti.ny, normals.data());
  std::vector<SurfacePoint> points;
  for (int32_t i = 0; i < vert.ny; ++i) {
    const float* n = normals.data() + 3 * static_cast<std::ptrdiff_t>(i);
    const V3 inward(n[0], n[1], n[2]);
    points.push_back({vertexAt(vert, i), inward.length() > 0 ? inward.normalized() : V3(0)});
  }
  return points;
}

// Part `part` of kBoundingParts of `count` items: [first, last).
std::pair<int64_t, int64_t> partOf(int64_t count, int32_t part) {
  return {count * part / kBoundingParts, count * (part + 1) / kBoundingParts};
}

}  // namespace

HullBound boundEdges(const pnt& mesh, const CarvedHull& hull, const pnt& fill) {
  HullBounding bounding(mesh, hull, fill);
  while (bounding.step()) {
  }
  return bounding.take();
}

HullBounding::HullBounding(const pnt& mesh, const CarvedHull& hull, const pnt& fill)
    : mesh_(mesh), hull_(hull), fill_(fill) {
  const cArray& vert = mesh.child("vert").rCa();
  const cArray& verti = mesh.child("verti").rCa();
  if (vert.type != tFloat || verti.type != tInt || vert.nx != 3 || verti.nx != 3) raiseError("hull surface: bad mesh");
  const int32_t* t = verti.as<int32_t>();
  for (int64_t i = 0; i < verti.count(); ++i)
    if (t[i] < 0 || t[i] >= vert.ny) raiseError("hull surface: bad mesh");
}

HullBounding::~HullBounding() = default;

bool HullBounding::step() {
  if (done()) return false;
  const int32_t piece = piece_++;
  if (piece == 0) markInside();
  else if (piece <= kBoundingParts) keepEdges(piece - 1);
  else if (piece == kBoundingParts + 1) sortFill();
  else measureStandOff(piece - kBoundingParts - 2);
  return !done();
}

void HullBounding::markInside() {
  bound_.inside = solidGrid(hull_);
  dilate(bound_.inside, kOutsideReach);
  bound_.near = Grid<uint8_t>(hull_.side());
}

// The edge triangles whose middle lies in the hull (or its kOutsideReach)
// stay, and mark where the edge surface runs.
void HullBounding::keepEdges(int32_t part) {
  const cArray& vert = mesh_.child("vert").rCa();
  const cArray& verti = mesh_.child("verti").rCa();
  const int32_t* t = verti.as<int32_t>();
  const auto [first, last] = partOf(verti.ny, part);
  for (int64_t f = first; f < last; ++f) {
    const int32_t* corner = t + 3 * f;
    const V3 a = vertexAt(vert, corner[0]), b = vertexAt(vert, corner[1]), c = vertexAt(vert, corner[2]);
    std::array<int32_t, 3> v{};
    if (!hullVoxelOf(hull_, (a + b + c) / 3.0, v) || bound_.inside.at(v[0], v[1], v[2]) == 0) continue;
    bound_.kept.insert(bound_.kept.end(), corner, corner + 3);
    markTriangle(hull_, a, b, c, bound_.near, bound_.edgePoints);
    bound_.edgeEnds.push_back(bound_.edgePoints.size());
  }
}

// The hull's triangles away from the kept edge surface fill in, those too
// steep to be seen edge-on are loose, and the fill's vertices wait for the
// stand-off.
namespace {

// Every corner of the triangle `t` (indices into `vert`, mesh coordinates,
// facing inward) stands where a silhouette holds the hull.
bool heldBySilhouette(const CarvedHull& hull, const cArray& vert, const int32_t* t) {
  const V3 a = vertexAt(vert, t[0]), b = vertexAt(vert, t[1]), c = vertexAt(vert, t[2]);
  const V3 outward = -(b - a).cross(c - a).normalized();
  const CubePlacement& cube = hull.cube();
  const V3 size(cube.sizeX, cube.sizeY, cube.sizeZ);
  for (const V3& p : {a, b, c})
    if (!hull.silhouetteAt(V3(p.x / size.x, p.y / size.y, p.z / size.z), outward)) return false;
  return true;
}

}  // namespace

void HullBounding::sortFill() {
  dilate(bound_.near, kFillGap);
  const cArray& vert = mesh_.child("vert").rCa();
  const cArray& fillVert = fill_.child("vert").rCa();
  const cArray& fillVerti = fill_.child("verti").rCa();
  const int32_t* ft = fillVerti.as<int32_t>();
  const double steepest = kPi / 2 - hull_.lowestElevation() - radians(kSilhouetteMarginDegrees);
  std::vector<int32_t> filled;
  for (int32_t f = 0; f < fillVerti.ny; ++f) {
    const V3 a = vertexAt(fillVert, ft[3 * f]), b = vertexAt(fillVert, ft[3 * f + 1]), c = vertexAt(fillVert, ft[3 * f + 2]);
    const V3 normal = (b - a).cross(c - a);
    std::array<int32_t, 3> v{};
    if (!(normal.length() > 0) || !hullVoxelOf(hull_, (a + b + c) / 3.0, v)) continue;
    // Too steep for a camera to see edge-on: the hull stands loose there,
    // and the smooth fill decides once drawn in.
    if (std::fabs(std::asin(std::clamp(normal.normalized().z, -1.0, 1.0))) > steepest) {
      bound_.loose.insert(bound_.loose.end(), {ft[3 * f], ft[3 * f + 1], ft[3 * f + 2]});
    } else {
      std::vector<int32_t>& to = bound_.near.at(v[0], v[1], v[2]) == 0 ? filled : bound_.spare;
      to.insert(to.end(), {ft[3 * f], ft[3 * f + 1], ft[3 * f + 2]});
    }
  }
  // The hull's surface beside the object where a few voxels were left
  // uncarved, or under a loose cone, comes in small parts of its own: a
  // part of less than kLeastPartShare of the surface goes.
  const std::vector<int32_t> parts = surfaceParts(filled, fillVert.ny);
  std::vector<double> partArea(filled.size() / 3, 0.0);
  double area = surfaceArea(vert, bound_.kept);
  for (std::size_t f = 0; f < parts.size(); ++f) {
    const double a = triangleArea(fillVert, &filled[3 * f]);
    partArea[static_cast<std::size_t>(parts[f])] += a;
    area += a;
  }
  for (std::size_t f = 0; f < parts.size(); ++f) {
    const auto corners = filled.begin() + static_cast<std::ptrdiff_t>(3 * f);
    // The hull of evidence is carved only where the page's pattern proves
    // the space empty: its surface stands loose wherever few sights did,
    // and fills in only where a silhouette holds it.
    if ((!hull_.completesShapes() && !heldBySilhouette(hull_, fillVert, &filled[3 * f])) ||
        partArea[static_cast<std::size_t>(parts[f])] < kLeastPartShare * area) {
      bound_.spare.insert(bound_.spare.end(), corners, corners + 3);
      continue;
    }
    for (auto c = corners; c != corners + 3; ++c) bound_.kept.push_back(vert.ny + *c);
  }
  bound_.leastArea = kLeastPartShare * area;

  bound_.fillPoints = surfacePoints(fill_);
  depths_ = std::make_unique<StandOffDepths>(bound_.fillPoints, kStandOffReach * hullVoxelSize(hull_).x);
}

void HullBounding::measureStandOff(int32_t part) {
  const auto [first, last] = partOf(static_cast<int64_t>(bound_.edgePoints.size()), part);
  for (int64_t i = first; i < last; ++i) depths_->add(bound_.edgePoints[static_cast<std::size_t>(i)].at);
  if (part + 1 == kBoundingParts) {
    bound_.standOff = depths_->standOff();
    depths_.reset();
  }
}

}  // namespace quorel
