#pragma once
// Small geometry types of the surface steps: Imath float 3-vectors (voxel
// units) and triangles as three 0-based vertex indices (triangle_mesh.h).

#include <Imath/ImathVec.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>
#include <vector>

#include "mesh/geometry.h"
#include "mesh/triangle_mesh.h"

namespace quorel {

// The mesh model's normalisation (normalizeVector): a zero vector stays
// zero and one shorter than 0.001 is scaled by 1000 instead of reaching
// unit length.
inline Imath::V3f normalizedOrScaled(const Imath::V3f& v) {
  float a[3] = {v.x, v.y, v.z};
  normalizeVector(a);
  return {a[0], a[1], a[2]};
}

inline float squaredDistance(const Imath::V3f& a, const Imath::V3f& b) { return (a - b).length2(); }

// (a - b) x (b - c) through normalizedOrScaled: the normal of triangle a, b, c
// (right-handed in that order), unit length unless the triangle is tiny.
inline Imath::V3f triangleNormal(const Imath::V3f& a, const Imath::V3f& b, const Imath::V3f& c) {
  return normalizedOrScaled((a - b).cross(b - c));
}

// The side lengths |a - b|, |a - c|, |b - c| of triangle t of `points`.
inline std::array<float, 3> triangleSides(const std::vector<Imath::V3f>& points, const quorel::Triangle& t) {
  for (const int32_t corner : t) assert(corner >= 0 && static_cast<std::size_t>(corner) < points.size());
  const Imath::V3f& a = points[static_cast<std::size_t>(t[0])];
  const Imath::V3f& b = points[static_cast<std::size_t>(t[1])];
  const Imath::V3f& c = points[static_cast<std::size_t>(t[2])];
  return {(a - b).length(), (a - c).length(), (b - c).length()};
}

inline float shortestEdge(const std::vector<Imath::V3f>& points, const quorel::Triangle& t) {
  const std::array<float, 3> sides = triangleSides(points, t);
  return *std::min_element(sides.begin(), sides.end());
}

inline float longestEdge(const std::vector<Imath::V3f>& points, const quorel::Triangle& t) {
  const std::array<float, 3> sides = triangleSides(points, t);
  return *std::max_element(sides.begin(), sides.end());
}

}  // namespace quorel
