#include "scan/fusion/fused_surfacing.h"

#include <algorithm>
#include <cmath>

#include "mesh/triangle_mesh_tree.h"
#include "quorel/chain.h"
#include "scan/carve/carving_evidence.h"
#include "scan/fusion/fused_volume.h"
#include "scan/surface/marching_cubes.h"

namespace quorel {

namespace {

// The field is stored as 16-bit samples about the marching cubes' level:
// this many per hull voxel of depth, within kFieldRange of the surface
// (farther values never move a vertex).
constexpr float kSamplesPerVoxel = 1024.0f;
constexpr float kFieldRange = 8.0f;
constexpr int32_t kZeroLevel = 32768;

uint16_t fieldSample(float value) {
  const float v = std::clamp(value, -kFieldRange, kFieldRange);
  // Inside (positive) is below the level: the cubes take samples at or below it as inside.
  return static_cast<uint16_t>(std::lround(kZeroLevel - v * kSamplesPerVoxel));
}

}  // namespace

TriangleMesh fusedMesh(const Grid<float>& field, const Imath::V3d& voxel) {
  // One voxel of empty space round the grid closes the surface.
  const int32_t n = field.side + 2;
  pnt header = makeMessage(InitMessage);
  header.addInt("dataX", n);
  header.addInt("dataY", n);
  header.addInt("startImage", -1);  // slice s at depth s
  header.addInt("thresh", 0);
  CpuXCreate cubes;
  cubes.onEvent(header);
  const pnt slice = makeMessage(DataMessage);
  cArray& data = slice.addArray("data", cArray(tUshort, n, n, 1)).rCa();
  uint16_t* samples = data.as<uint16_t>();
  for (int32_t s = 0; s < n; ++s) {
    std::fill(samples, samples + static_cast<std::ptrdiff_t>(n) * n, fieldSample(kCarvedDepth));
    if (s > 0 && s < n - 1)
      for (int32_t j = 0; j < field.side; ++j)
        for (int32_t i = 0; i < field.side; ++i)
          samples[(j + 1) * n + i + 1] = fieldSample(field.at(i, j, s - 1));
    cubes.onEvent(slice);
  }
  // Sample s of the padded grid is voxel s - 1, centred at (s - 0.5) voxels.
  pnt end = makeMessage(EndMessage);
  cArray& ftm = end.addArray("ftm", cArray(tFloat, 16, 1, 1)).rCa();
  float* m = ftm.as<float>();
  std::fill(m, m + 16, 0.0f);
  for (int a = 0; a < 3; ++a) {
    m[5 * a] = static_cast<float>(voxel[a]);
    m[12 + a] = static_cast<float>(-0.5 * voxel[a]);
  }
  m[15] = 1.0f;
  cubes.onEvent(end);
  if (!end.has("meshes")) return {};  // no surface
  return meshOfRoot(end);
}

Grid<float> fillRegion(const Grid<float>& solid, const Grid<uint8_t>& peaks) {
  Grid<uint8_t> near = peaks;
  dilate(near, kSupportReach + kFillMargin);
  Grid<float> region(solid.side, 0.0f);
  for (std::size_t at = 0; at < region.cells.size(); ++at)
    if (near.cells[at] != 0) region.cells[at] = solid.cells[at];
  return region;
}

Grid<float> hullSolid(const CarvedHull& hull) {
  const int32_t n = hull.side();
  // Standing as surely as carved space is empty: the one rule's threshold,
  // the other way.
  const int16_t standing = static_cast<int16_t>(-evidenceRule().threshold);
  Grid<float> solid(n, 0.0f);
  for (int32_t k = 0; k < n; ++k)
    for (int32_t j = 0; j < n; ++j)
      for (int32_t i = 0; i < n; ++i)
        if (hull.seenOverPage(i, j, k) && hull.emptyOdds(i, j, k) <= standing)
          solid.at(i, j, k) = hull.solidPart(i, j, k);
  // The layer on the page is seen where the page itself is: its sights
  // cannot tell it from the page, so it takes the layer above.
  if (n > 1)
    for (int32_t j = 0; j < n; ++j)
      for (int32_t i = 0; i < n; ++i) solid.at(i, j, 0) = solid.at(i, j, 1);
  keepStanding(solid);
  return solid;
}

void keepStanding(Grid<float>& solid) {
  const int32_t n = solid.side;
  std::vector<uint8_t> reached(solid.cells.size(), 0);
  std::vector<std::size_t> queue;
  for (int32_t j = 0; j < n; ++j)
    for (int32_t i = 0; i < n; ++i)
      if (solid.at(i, j, 0) > 0) {
        reached[solid.index(i, j, 0)] = 1;
        queue.push_back(solid.index(i, j, 0));
      }
  const std::size_t row = static_cast<std::size_t>(n), plane = row * row;
  while (!queue.empty()) {
    const std::size_t at = queue.back();
    queue.pop_back();
    const std::size_t i = at % row, j = (at / row) % row, k = at / plane;
    const std::size_t next[6] = {i > 0 ? at - 1 : at, i + 1 < row ? at + 1 : at, j > 0 ? at - row : at,
                                 j + 1 < row ? at + row : at, k > 0 ? at - plane : at, k + 1 < row ? at + plane : at};
    for (const std::size_t there : next)
      if (!reached[there] && solid.cells[there] > 0) {
        reached[there] = 1;
        queue.push_back(there);
      }
  }
  for (std::size_t at = 0; at < solid.cells.size(); ++at)
    if (!reached[at]) solid.cells[at] = 0.0f;
}

Grid<uint8_t> heldSurface(const CarvedHull& hull, const Grid<float>& depth) {
  const int32_t n = depth.side;
  Grid<uint8_t> held(n, 0);
  for (int32_t k = 0; k < n; ++k)
    for (int32_t j = 0; j < n; ++j)
      for (int32_t i = 0; i < n; ++i) {
        if (!onHullSurface(depth, i, j, k)) continue;
        const std::array<double, 3> out = hullOutward(depth, i, j, k);
        if (out[0] == 0 && out[1] == 0 && out[2] == 0) continue;
        const Imath::V3d centre((i + 0.5) / n, (j + 0.5) / n, (k + 0.5) / n);
        if (hull.silhouetteAt(centre, Imath::V3d(out[0], out[1], out[2]))) held.at(i, j, k) = 1;
      }
  return held;
}

FusedSurfacing::FusedSurfacing(const CarvedHull& hull, const Grid<float>& edges, float threshold)
    : hull_(hull), edges_(edges), threshold_(threshold), solid_(1), depth_(1), held_(1), support_(1) {}

FusedSurfacing::~FusedSurfacing() = default;

bool FusedSurfacing::step() {
  switch (stage_) {
    case Stage::Depth:
      solid_ = hullSolid(hull_);
      depth_ = hullDepth(solid_);
      stage_ = Stage::Held;
      break;
    case Stage::Held:
      held_ = heldSurface(hull_, depth_);
      stage_ = Stage::Fixed;
      break;
    case Stage::Fixed: {
      support_ = Grid<uint8_t>(depth_.side);
      const Grid<float> fixed = surfaceDepths(depth_, edges_, threshold_, held_, &support_);
      held_ = Grid<uint8_t>(1);
      fill_ = std::make_unique<HarmonicFill>(fillRegion(solid_, support_), fixed);
      dilate(support_, kSupportReach);
      stage_ = Stage::Fill;
      break;
    }
    case Stage::Fill:
      if (!fill_->iterate(kFillIterationsPerStep) || fill_->iterations() >= kMostFillIterations)
        stage_ = Stage::Extract;
      break;
    case Stage::Extract: {
      const CubePlacement& c = hull_.cube();
      const Imath::V3d voxel = Imath::V3d(c.sizeX, c.sizeY, c.sizeZ) / static_cast<double>(hull_.side());
      mesh_ = fusedMesh(fusedField(depth_, fill_->values()), voxel);
      fill_.reset();
      stage_ = Stage::Done;
      break;
    }
    case Stage::Done:
      break;
  }
  return stage_ != Stage::Done;
}

}  // namespace quorel
