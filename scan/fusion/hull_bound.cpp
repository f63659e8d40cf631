#include "scan/fusion/hull_bound.h"

#include <Imath/ImathVec.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "quorel/error.h"
#include "quorel/numbers.h"
#include "scan/carve/hull_voxels.h"
#include "scan/fusion/hull_surface.h"
#include "scan/fusion/surface_parts.h"

namespace quorel {

namespace {

using V3 = Imath::V3d;

// Marks the voxels the triangle passes through, sampled at half a voxel.
void markTriangle(const CarvedHull& hull, const V3& a, const V3& b, const V3& c, Grid<uint8_t>& marks) {
  const V3 size = hullVoxelSize(hull);
  const double step = 0.5 * std::min({size.x, size.y, size.z});
  const int32_t n = std::max(1, static_cast<int32_t>(std::ceil(std::max((b - a).length(), (c - a).length()) / step)));
  for (int32_t s = 0; s <= n; ++s)
    for (int32_t t = 0; s + t <= n; ++t) {
      std::array<int32_t, 3> v{};
      if (hullVoxelOf(hull, a + (b - a) * (double(s) / n) + (c - a) * (double(t) / n), v)) marks.at(v[0], v[1], v[2]) = 1;
    }
}

using Vertices = std::vector<Imath::V3f>;

double triangleArea(const Vertices& vert, const int32_t* corners) {
  const V3 a(vert[corners[0]]), b(vert[corners[1]]), c(vert[corners[2]]);
  return (b - a).cross(c - a).length() / 2;
}

// Every corner of the triangle `t` (indices into `vert`, mesh coordinates,
// facing inward) stands where a silhouette holds the hull.
bool heldBySilhouette(const CarvedHull& hull, const Vertices& vert, const int32_t* t) {
  const V3 a(vert[t[0]]), b(vert[t[1]]), c(vert[t[2]]);
  const V3 outward = -(b - a).cross(c - a).normalized();
  const CubePlacement& cube = hull.cube();
  const V3 size(cube.sizeX, cube.sizeY, cube.sizeZ);
  for (const V3& p : {a, b, c})
    if (!hull.silhouetteAt(V3(p.x / size.x, p.y / size.y, p.z / size.z), outward)) return false;
  return true;
}

}  // namespace

HullBounding::HullBounding(TriangleMesh& mesh, const CarvedHull& hull, TriangleMesh fill)
    : mesh_(mesh), hull_(hull), fill_(std::move(fill)) {
  const auto n = static_cast<int64_t>(mesh.vertices.size());
  for (const int32_t corner : flatCorners(mesh.triangles))
    if (corner < 0 || corner >= n) raiseError("hull surface: bad mesh");
}

HullBounding::HullBounding(TriangleMesh& mesh, const CarvedHull& hull, TriangleMesh fill, Grid<uint8_t> support)
    : HullBounding(mesh, hull, std::move(fill)) {
  support_ = std::move(support);
}

bool HullBounding::step() {
  if (done()) return false;
  const int32_t piece = piece_++;
  if (piece == 0) markInside();
  else if (piece <= kBoundingParts) keepEdges(piece - 1);
  else addFill();
  return !done();
}

void HullBounding::markInside() {
  inside_ = Grid<uint8_t>(hull_.side());
  for (int32_t k = 0; k < inside_.side; ++k)
    for (int32_t j = 0; j < inside_.side; ++j)
      for (int32_t i = 0; i < inside_.side; ++i) inside_.at(i, j, k) = hull_.solid(i, j, k) ? 1 : 0;
  dilate(inside_, kOutsideReach);
  near_ = Grid<uint8_t>(hull_.side());
}

// The edge triangles whose middle lies in the hull (or its kOutsideReach)
// stay, and mark where the edge surface runs.
void HullBounding::keepEdges(int32_t part) {
  const Vertices& vert = mesh_.vertices;
  const auto triangles = static_cast<int64_t>(mesh_.triangles.size());
  const int64_t first = triangles * part / kBoundingParts, last = triangles * (part + 1) / kBoundingParts;
  for (int64_t f = first; f < last; ++f) {
    const int32_t* corner = mesh_.triangles[static_cast<std::size_t>(f)].data();
    const V3 a(vert[corner[0]]), b(vert[corner[1]]), c(vert[corner[2]]);
    std::array<int32_t, 3> v{};
    // With a supported fill the edge surface stays whole: its evidence is
    // direct, where the hull of the page's pattern may cut a thin or dark
    // part away.
    if (!support_ && (!hullVoxelOf(hull_, (a + b + c) / 3.0, v) || inside_.at(v[0], v[1], v[2]) == 0)) continue;
    kept_.insert(kept_.end(), corner, corner + 3);
    markTriangle(hull_, a, b, c, near_);
  }
}

// The hull's triangles away from the kept edge surface fill in where a
// camera can see them edge-on, and the mesh takes the fill.
void HullBounding::addFill() {
  dilate(near_, kFillGap);
  const Vertices& vert = mesh_.vertices;
  const Vertices& fillVert = fill_.vertices;
  const double steepest = kPi / 2 - hull_.lowestElevation() - radians(kSilhouetteMarginDegrees);
  std::vector<int32_t> filled;
  for (const Triangle& ft : fill_.triangles) {
    const V3 a(fillVert[ft[0]]), b(fillVert[ft[1]]), c(fillVert[ft[2]]);
    const V3 normal = (b - a).cross(c - a);
    std::array<int32_t, 3> v{};
    if (!(normal.length() > 0) || !hullVoxelOf(hull_, (a + b + c) / 3.0, v) || near_.at(v[0], v[1], v[2]) != 0) continue;
    if (support_) {
      if (support_->at(v[0], v[1], v[2]) != 0) filled.insert(filled.end(), ft.begin(), ft.end());
      continue;
    }
    // Too steep for a camera to see edge-on: no silhouette holds the hull
    // there, and it stands loose over the object.
    if (std::fabs(std::asin(std::clamp(normal.normalized().z, -1.0, 1.0))) > steepest) continue;
    filled.insert(filled.end(), ft.begin(), ft.end());
  }
  // The hull's surface beside the object where a few voxels were left
  // uncarved comes in small parts of its own: a part of less than
  // kLeastPartShare of the surface goes.
  const auto vertexCount = static_cast<int32_t>(vert.size());
  const std::vector<int32_t> parts = surfaceParts(filled, static_cast<int32_t>(fillVert.size()));
  std::vector<double> partArea(parts.size(), 0.0);
  double area = 0;
  for (std::size_t f = 0; f + 2 < kept_.size(); f += 3) area += triangleArea(vert, &kept_[f]);
  for (std::size_t f = 0; f < parts.size(); ++f) {
    const double a = triangleArea(fillVert, &filled[3 * f]);
    partArea[static_cast<std::size_t>(parts[f])] += a;
    area += a;
  }
  for (std::size_t f = 0; f < parts.size(); ++f) {
    if (partArea[static_cast<std::size_t>(parts[f])] < kLeastPartShare * area) continue;
    // Where no frame saw the page just beyond it, nothing proved the space
    // there empty and the hull may stand loose: it fills in only where a
    // silhouette holds it.
    if (!support_ && !heldBySilhouette(hull_, fillVert, &filled[3 * f])) continue;
    for (std::size_t c = 3 * f; c < 3 * f + 3; ++c) kept_.push_back(vertexCount + filled[c]);
  }

  mesh_.vertices.insert(mesh_.vertices.end(), fillVert.begin(), fillVert.end());
  mesh_.triangles.resize(kept_.size() / 3);
  std::copy(kept_.begin(), kept_.end(), flatCorners(mesh_.triangles).begin());
}

}  // namespace quorel
