#pragma once
// Small geometry types of the surface steps: float 3-vectors (voxel units)
// and triangles as three 0-based vertex indices.

#include <array>
#include <cmath>
#include <cstdint>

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
