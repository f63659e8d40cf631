#include "scan/fusion/hull_surface.h"

#include <Imath/ImathVec.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <utility>

#include "mesh/triangle_mesh_tree.h"
#include "quorel/chain.h"
#include "scan/carve/hull_voxels.h"
#include "scan/carve/voxel_grid.h"
#include "scan/fusion/hull_bound.h"
#include "scan/surface/surface_modules.h"

namespace quorel {

namespace {

using V3 = Imath::V3d;

// The smoothed hull's samples for marching cubes: 32768 + (1 - solid share)
// x kSampleScale, so "at or below the iso level" is "at least half solid".
constexpr int32_t kSampleScale = 1000;
constexpr int32_t kHalfSolid = kSampleScale / 2;
constexpr uint16_t kSampleZero = 0x8000;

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

}  // namespace

TriangleMesh hullSurface(const CarvedHull& hull) {
  HullSurfacing surfacing(hull);
  while (surfacing.step()) {
  }
  return surfacing.surface();
}

HullSurfacing::HullSurfacing(const CarvedHull& hull) : hull_(hull), share_(hull.side()) {}

HullSurfacing::~HullSurfacing() = default;

bool HullSurfacing::step() {
  if (piece_ == kPieces) return false;
  const int32_t piece = piece_++;
  if (piece == 0) smoothHull();
  else if (piece <= kSurfaceParts) march(piece - 1);
  else end();
  return piece_ < kPieces;
}

void HullSurfacing::smoothHull() {
  const Grid<uint8_t> solid = surfaceSolid(hull_);
  // A refined hull's edge voxels are part solid: the mean then crosses half
  // solid within them, where the carving left the surface.
  const int32_t n = share_.side;
  for (int32_t k = 0; k < n; ++k)
    for (int32_t j = 0; j < n; ++j)
      for (int32_t i = 0; i < n; ++i)
        share_.at(i, j, k) = solid.at(i, j, k) != 0 ? hull_.solidPart(i, j, k) / 27 : 0.0f;
  separable(share_, 1, 0.0f, [](float a, float b) { return a + b; });
  cubes_.reset(create_cxcreate());
  pnt header = makeMessage(InitMessage);
  header.addInt("dataX", share_.side);
  header.addInt("dataY", share_.side);
  header.addInt("startImage", -1);  // slice k at z = k
  header.addInt("thresh", kHalfSolid);
  cubes_->onEvent(header);
}

void HullSurfacing::march(int32_t part) {
  const int32_t n = share_.side;
  pnt slice = makeMessage(DataMessage);
  slice.addArray("data", cArray(tUshort, n, n, 1));
  uint16_t* samples = slice.child("data").rCa().as<uint16_t>();
  for (int32_t k = n * part / kSurfaceParts; k < n * (part + 1) / kSurfaceParts; ++k) {
    for (int32_t j = 0; j < n; ++j)
      for (int32_t i = 0; i < n; ++i)
        samples[static_cast<std::size_t>(j) * n + i] =
            static_cast<uint16_t>(kSampleZero + std::lround((1.0f - share_.at(i, j, k)) * kSampleScale));
    cubes_->onEvent(slice);
  }
}

void HullSurfacing::end() {
  // Sample (i, j, k) stands for the voxel's centre.
  const V3 size = hullVoxelSize(hull_);
  const pnt end = makeMessage(EndMessage);
  cArray ftm(tFloat, 16, 1, 1);
  float* m = ftm.as<float>();
  m[0] = static_cast<float>(size.x), m[5] = static_cast<float>(size.y), m[10] = static_cast<float>(size.z);
  m[12] = static_cast<float>(size.x / 2), m[13] = static_cast<float>(size.y / 2), m[14] = static_cast<float>(size.z / 2);
  m[15] = 1;
  end.addArray("ftm", ftm);
  cubes_->onEvent(end);
  cubes_.reset();
  surface_ = {};
  if (!end.has("meshes")) return;  // nothing solid
  surface_ = meshOfRoot(end);
  // Turn every triangle to face inward: towards the side the hull is solid.
  const std::vector<Imath::V3f>& vert = surface_.vertices;
  for (Triangle& t : surface_.triangles) {
    const V3 a(vert[t[0]]), b(vert[t[1]]), c(vert[t[2]]);
    const V3 normal = (b - a).cross(c - a);
    if (!(normal.length() > 0)) continue;
    const V3 middle = (a + b + c) / 3.0, probe = normal.normalized() * size.x;
    std::array<int32_t, 3> in{}, out{};
    const bool hasIn = hullVoxelOf(hull_, middle + probe, in), hasOut = hullVoxelOf(hull_, middle - probe, out);
    const float inward = hasIn ? share_.at(in[0], in[1], in[2]) : 0.0f;
    const float outward = hasOut ? share_.at(out[0], out[1], out[2]) : 0.0f;
    if (inward < outward) std::swap(t[1], t[2]);
  }
}

void boundByHull(TriangleMesh& mesh, const CarvedHull& hull) { boundByHull(mesh, hull, hullSurface(hull)); }

void boundByHull(TriangleMesh& mesh, const CarvedHull& hull, TriangleMesh fill) {
  HullBounding bounding(mesh, hull, std::move(fill));
  while (bounding.step()) {
  }
}

}  // namespace quorel
