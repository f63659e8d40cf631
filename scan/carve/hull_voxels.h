#pragma once
// Where a point of mesh coordinates (board cells from the cube's corner)
// lies among the carved hull's voxels, and a mesh's vertex as such a point.

#include <Imath/ImathVec.h>

#include <array>
#include <cmath>
#include <cstdint>

#include "quorel/tree.h"
#include "scan/carve/carved_hull.h"

namespace quorel {

// Mesh coordinates per hull voxel along each axis.
inline Imath::V3d hullVoxelSize(const CarvedHull& hull) {
  const CubePlacement& c = hull.cube();
  return Imath::V3d(c.sizeX, c.sizeY, c.sizeZ) / static_cast<double>(hull.side());
}

// The voxel holding `p`; false outside the hull's cube (or not finite).
inline bool hullVoxelOf(const CarvedHull& hull, const Imath::V3d& p, std::array<int32_t, 3>& voxel) {
  const Imath::V3d size = hullVoxelSize(hull);
  for (int a = 0; a < 3; ++a) {
    const double v = std::floor(p[a] / size[a]);
    if (!(v >= 0 && v < hull.side())) return false;
    voxel[static_cast<std::size_t>(a)] = static_cast<int32_t>(v);
  }
  return true;
}

// Vertex `i` of a "vert" array (tFloat, 3 x N).
inline Imath::V3d vertexAt(const cArray& vert, int32_t i) {
  const float* p = vert.as<float>() + 3 * static_cast<std::ptrdiff_t>(i);
  return Imath::V3d(p[0], p[1], p[2]);
}

}  // namespace quorel
