#include "scan/store/hull_surface.h"

#include <Imath/ImathVec.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "quorel/error.h"
#include "mesh/geometry.h"
#include "quorel/numbers.h"
#include "scan/surface_modules.h"
#include "scan/store/hull_standoff.h"
#include "scan/store/hull_voxels.h"
#include "scan/store/store_messages.h"
#include "scan/store/surface_parts.h"
#include "scan/store/voxel_grid.h"

namespace quorel {

namespace {

using V3 = Imath::V3d;

// The smoothed hull's samples for marching cubes: 32768 + (1 - solid share)
// x kSampleScale, so "at or below the iso level" is "at least half solid".
constexpr int32_t kSampleScale = 1000;
constexpr int32_t kHalfSolid = kSampleScale / 2;
constexpr uint16_t kSampleZero = 0x8000;

Grid<uint8_t> solidGrid(const CarvedHull& hull) {
  Grid<uint8_t> grid(hull.side());
  for (int32_t k = 0; k < grid.side; ++k)
    for (int32_t j = 0; j < grid.side; ++j)
      for (int32_t i = 0; i < grid.side; ++i) grid.at(i, j, k) = hull.solid(i, j, k) ? 1 : 0;
  return grid;
}

// The hull as a surface may stand: what the frames saw over the page; what lies
// on the page is the page (its bottom layer goes), and what is thinner than kLeastThickness voxels is
// what the frames could not carve (the squares' borders, seen from afar),
// not an object.
Grid<uint8_t> surfaceSolid(const CarvedHull& hull) {
  Grid<uint8_t> grid(hull.side());
  for (int32_t k = 0; k < grid.side; ++k)
    for (int32_t j = 0; j < grid.side; ++j)
      for (int32_t i = 0; i < grid.side; ++i) grid.at(i, j, k) = hull.seenOverPage(i, j, k) ? 1 : 0;
  for (int32_t j = 0; j < grid.side; ++j)
    for (int32_t i = 0; i < grid.side; ++i) grid.at(i, j, 0) = 0;
  erode(grid, kLeastThickness / 2);
  dilate(grid, kLeastThickness / 2);
  return grid;
}

V3 vertexAt(const cArray& vert, int32_t i) {
  const float* p = vert.as<float>() + 3 * static_cast<std::ptrdiff_t>(i);
  return V3(p[0], p[1], p[2]);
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

}  // namespace

pnt hullSurface(
const CarvedHull& hull) {
  const int32_t n = hull.side();
  const Grid<uint8_t> solid = surfaceSolid(hull);
  // A refined hull's edge voxels are part solid: the mean then crosses half
  // solid within them, where the carving left the surface.
  Grid<float> share(n);
  for (int32_t k = 0; k < n; ++k)
    for (int32_t j = 0; j < n; ++j)
      for (int32_t i = 0; i < n; ++i)
        share.at(i, j, k) = solid.at(i, j, k) != 0 ? hull.solidPart(i, j, k) / 27 : 0.0f;
  separable(share, 1, 0.0f, [](float a, float b) { return a + b; });

  const std::unique_ptr<cChain> cubes(create_cxcreate());
  pnt header = makeMessage(InitMessage);
  header.addInt("dataX", n);
  header.addInt("dataY", n);
  header.addInt("startImage", -1);  // slice k at z = k
  header.addInt("thresh", kHalfSolid);
  cubes->onEvent(header);
  pnt slice = makeMessage(DataMessage);
  slice.addArray("data", cArray(tUshort, n, n, 1));
  uint16_t* samples = slice.child("data").rCa().as<uint16_t>();
  for (int32_t k = 0; k < n; ++k) {
    for (int32_t j = 0; j < n; ++j)
      for (int32_t i = 0; i < n; ++i)
        samples[static_cast<std::size_t>(j) * n + i] =
            static_cast<uint16_t>(kSampleZero + std::lround((1.0f - share.at(i, j, k)) * kSampleScale));
    cubes->onEvent(slice);
  }
  // Sample (i, j, k) stands for the voxel's centre.
  const V3 size = hullVoxelSize(hull);
  const pnt end = makeMessage(EndMessage);
  cArray ftm(tFloat, 16, 1, 1);
  float* m = ftm.as<float>();
  m[0] = static_cast<float>(size.x), m[5] = static_cast<float>(size.y), m[10] = static_cast<float>(size.z);
  m[12] = static_cast<float>(size.x / 2), m[13] = static_cast<float>(size.y / 2), m[14] = static_cast<float>(size.z / 2);
  m[15] = 1;
  end.addArray("ftm", ftm);
  cubes->onEvent(end);
  pnt surface = pnt::make(tNameSpace);
  pnt meshes;
  if (!end.find("meshes", meshes) || meshes.rNsa().size() == 0) {
    surface.addArray("vert", cArray(tFloat, 3, 0, 1));
    surface.addArray("verti", cArray(tInt, 3, 0, 1));
    return surface;
  }
  const pnt made = meshes.item(0);
  // Turn every triangle to face inward: towards the side the hull is solid.
  cArray& verti = made.child("verti").rCa();
  const cArray& vert = made.child("vert").rCa();
  int32_t* t = verti.as<int32_t>();
  for (int32_t f = 0; f < verti.ny; ++f) {
    const V3 a = vertexAt(vert, t[3 * f]), b = vertexAt(vert, t[3 * f + 1]), c = vertexAt(vert, t[3 * f + 2]);
    const V3 normal = (b - a).cross(c - a);
    if (!(normal.length() > 0)) continue;
    const V3 middle = (a + b + c) / 3.0, probe = normal.normalized() * size.x;
    std::array<int32_t, 3> in{}, out{};
    const bool hasIn = hullVoxelOf(hull, middle + probe, in), hasOut = hullVoxelOf(hull, middle - probe, out);
    const float inward = hasIn ? share.at(in[0], in[1], in[2]) : 0.0f;
    const float outward = hasOut ? share.at(out[0], out[1], out[2]) : 0.0f;
    if (inward < outward) std::swap(t[3 * f + 1], t[3 * f + 2]);
  }
  surface.addArray("vert", vert);
  surface.addArray("verti", verti);
  return surface;
}

void boundByHull(const pnt& mesh, const CarvedHull& hull) { boundByHull(mesh, hull, hullSurface(hull)); }

void boundByHull(const pnt& mesh, const CarvedHull& hull, const pnt& fill) {
  const HullBound bound = boundEdges(mesh, hull, fill);
  joinFills(mesh, fill, bound, smoothFillOf(bound, hull));
}

HullBound boundEdges(const pnt& mesh, const CarvedHull& hull, const pnt& fill) {
  const cArray& vert = mesh.child("vert").rCa();
  const cArray& verti = mesh.child("verti").rCa();
  if (vert.type != tFloat || verti.type != tInt || vert.nx != 3 || verti.nx != 3) raiseError("hull surface: bad mesh");
  const int32_t* t = verti.as<int32_t>();
  for (int64_t i = 0; i < verti.count(); ++i)
    if (t[i] < 0 || t[i] >= vert.ny) raiseError("hull surface: bad mesh");

  HullBound bound;
  bound.inside = solidGrid(hull);
  dilate(bound.inside, kOutsideReach);
  bound.near = Grid<uint8_t>(hull.side());
  std::vector<int32_t>& kept = bound.kept;
  for (int32_t f = 0; f < verti.ny; ++f) {
    const V3 a = vertexAt(vert, t[3 * f]), b = vertexAt(vert, t[3 * f + 1]), c = vertexAt(vert, t[3 * f + 2]);
    std::array<int32_t, 3> v{};
    if (!hullVoxelOf(hull, (a + b + c) / 3.0, v) || bound.inside.at(v[0], v[1], v[2]) == 0) continue;
    kept.insert(kept.end(), {t[3 * f], t[3 * f + 1], t[3 * f + 2]});
    markTriangle(hull, a, b, c, bound.near, bound.edgePoints);
  }
  dilate(bound.near, kFillGap);

  const cArray& fillVert = fill.child("vert").rCa();
  const cArray& fillVerti = fill.child("verti").rCa();
  const int32_t* ft = fillVerti.as<int32_t>();
  const double steepest = kPi / 2 - hull.lowestElevation() - radians(kSilhouetteMarginDegrees);
  std::vector<int32_t> filled;
  for (int32_t f = 0; f < fillVerti.ny; ++f) {
    const V3 a = vertexAt(fillVert, ft[3 * f]), b = vertexAt(fillVert, ft[3 * f + 1]), c = vertexAt(fillVert, ft[3 * f + 2]);
    const V3 normal = (b - a).cross(c - a);
    std::array<int32_t, 3> v{};
    if (!(normal.length() > 0) || !hullVoxelOf(hull, (a + b + c) / 3.0, v)) continue;
    // Too steep for a camera to see edge-on: the hull stands loose there,
    // and the smooth fill decides once drawn in.
    if (std::fabs(std::asin(std::clamp(normal.normalized().z, -1.0, 1.0))) > steepest)
      bound.loose.insert(bound.loose.end(), {ft[3 * f], ft[3 * f + 1], ft[3 * f + 2]});
    else if (bound.near.at(v[0], v[1], v[2]) == 0)
      filled.insert(filled.end(), {ft[3 * f], ft[3 * f + 1], ft[3 * f + 2]});
  }
  // The hull's surface beside the object where a few voxels were left
  // uncarved, or under a loose cone, comes in small parts of its own: a
  // part of less than kLeastPartShare of the surface goes.
  const std::vector<int32_t> parts = surfaceParts(filled, fillVert.ny);
  std::vector<double> partArea(filled.size() / 3, 0.0);
  double area = surfaceArea(vert, kept);
  for (std::size_t f = 0; f < parts.size(); ++f) {
    const double a = triangleArea(fillVert, &filled[3 * f]);
    partArea[static_cast<std::size_t>(parts[f])] += a;
    area += a;
  }
  for (std::size_t f = 0; f < parts.size(); ++f)
    if (partArea[static_cast<std::size_t>(parts[f])] >= kLeastPartShare * area)
      for (int k = 0; k < 3; ++k) kept.push_back(vert.ny + filled[3 * f + static_cast<std::size_t>(k)]);
  bound.leastArea = kLeastPartShare * area;

  bound.fillPoints = surfacePoints(fill);
  std::vector<V3> edgePositions;
  for (const SurfacePoint& p : bound.edgePoints) edgePositions.push_back(p.at);
  bound.standOff = hullStandOff(bound.fillPoints, edgePositions, kStandOffReach * hullVoxelSize(hull).x);
  return bound;
}

SmoothFill smoothFillOf(const HullBound& bound, const CarvedHull& hull) {
  return smoothLooseFill(bound.loose, bound.fillPoints, bound.edgePoints, hull, bound.inside, bound.near,
                         bound.leastArea, bound.standOff);
}

void joinFills(const pnt& mesh, const pnt& fill, const HullBound& bound, const SmoothFill& smooth) {
  const cArray& vert = mesh.child("vert").rCa();
  const int32_t smoothFirst = vert.ny + fill.child("vert").rCa().ny;
  std::vector<int32_t> kept = bound.kept;
  for (const int32_t i : smooth.triangles) kept.push_back(smoothFirst + i);

  cArray joinedVert(tFloat, 3, smoothFirst + static_cast<int32_t>(smooth.vertices.size()), 1);
  std::copy(vert.as<float>(), vert.as<float>() + vert.count(), joinedVert.as<float>());
  float* moved = joinedVert.as<float>() + vert.count();
  const auto put = [&moved](const V3& p) {
    for (int a = 0; a < 3; ++a) *moved++ = static_cast<float>(p[a]);
  };
  for (const SurfacePoint& p : bound.fillPoints) put(p.at + p.inward * bound.standOff);
  for (const V3& p : smooth.vertices) put(p);
  cArray joinedVerti(tInt, 3, static_cast<int32_t>(kept.size() / 3), 1);
  std::copy(kept.begin(), kept.end(), joinedVerti.as<int32_t>());
  mesh.remove("vert");
  mesh.remove("verti");
  mesh.addArray("vert", joinedVert);
  mesh.addArray("verti", joinedVerti);
}

}  // namespace quorel
