#pragma once
// Small geometry types of the surface steps: float 3-vectors (voxel units)
// and triangles as three 0-based vertex indices.

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <vector>

#include "mesh/geometry.h"

using Triangle = std::array<int32_t, 3>;

struct Vec3f {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;

  friend Vec3f operator+(Vec3f a, Vec3f b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
  friend Vec3f operator-(Vec3f a, Vec3f b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
  friend Vec3f operator*(Vec3f a, float s) { return {a.x * s, a.y * s, a.z * s}; }
  friend Vec3f operator/(Vec3f a, float s) { return {a.x / s, a.y / s, a.z / s}; }
  friend bool operator==(Vec3f a, Vec3f b) = default;
};

inline float dot(Vec3f a, Vec3f b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3f cross(Vec3f a, Vec3f b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline float squaredLength(Vec3f a) { return dot(a, a); }
inline float length(Vec3f a) { return std::sqrt(dot(a, a)); }

// The mesh model's normalisation (normalizeVector): a zero vector stays
// zero and one shorter than 0.001 is scaled by 1000 instead of reaching
// unit length.
inline Vec3f normalizedOrScaled(Vec3f v) {
  float a[3] = {v.x, v.y, v.z};
  normalizeVector(a);
  return {a[0], a[1], a[2]};
}

inline float squaredDistance(Vec3f a, Vec3f b) { return squaredLength(a - b); }

// (a - b) x (b - c) through normalizedOrScaled: the normal of triangle a, b, c
// (right-handed in that order), unit length unless the triangle is tiny.
inline Vec3f triangleNormal(Vec3f a, Vec3f b, Vec3f c) { return normalizedOrScaled(cross(a - b, b - c)); }

// The side lengths |a - b|, |a - c|, |b - c| of triangle t of `points`.
inline std::array<float, 3> triangleSides(const std::vector<Vec3f>& points, const Triangle& t) {
  for (const int32_t corner : t) assert(corner >= 0 && static_cast<std::size_t>(corner) < points.size());
  const Vec3f& a = points[static_cast<std::size_t>(t[0])];
  const Vec3f& b = points[static_cast<std::size_t>(t[1])];
  const Vec3f& c = points[static_cast<std::size_t>(t[2])];
  return {length(a - b), length(a - c), length(b - c)};
}

inline float shortestEdge(const std::vector<Vec3f>& points, const Triangle& t) {
  const std::array<float, 3> sides = triangleSides(points, t);
  return *std::min_element(sides.begin(), sides.end());
}

inline float longestEdge(const std::vector<Vec3f>& points, const Triangle& t) {
  const std::array<float, 3> sides = triangleSides(points, t);
  return *std::max_element(sides.begin(), sides.end());
}
