#pragma once
// Small geometry types of the surface steps: Imath float 3-vectors (voxel
// units) and triangles as three 0-based vertex indices.

#include <Imath/ImathVec.h>

#include <array>
#include <cstdint>

#include "mesh/geometry.h"

namespace quorel {
// Kept out of the global namespace, where GL and other libraries also name a Triangle.
using Triangle = std::array<int32_t, 3>;
}  // namespace quorel

// The mesh model's normalisation (normalizeVector): a zero vector stays
// zero and one shorter than 0.001 is scaled by 1000 instead of reaching
// unit length.
inline Imath::V3f normalizedOrScaled(const Imath::V3f& v) {
  float a[3] = {v.x, v.y, v.z};
  normalizeVector(a);
  return {a[0], a[1], a[2]};
}
