/*
 * Implements the geometry helpers over flat float-triple arrays with Imath vectors: local helpers
 * read a triple into a V3f, add a V3f into a triple, address item j at offset 3j and zero N
 * triples. The normal and smoothing functions share one pattern: zero the output, then scatter a
 * per-triangle vector onto each of its three corners. The smoothing ones copy the old vectors
 * first so that every triangle reads values from before the pass. The point helpers take their
 * per-axis bounds from pointBounds.
 */
#include "mesh/geometry.h"

#include <Imath/ImathVec.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace quorel {

using Imath::V3f;

namespace {

// Below this squared length a vector counts as degenerate (see normalizeVector).
constexpr float kMinSquaredLength = 1e-6f;

V3f load(const float* p) { return {p[0], p[1], p[2]}; }
void addTo(float* p, const V3f& v) {
  p[0] += v.x;
  p[1] += v.y;
  p[2] += v.z;
}
// Clamping the squared length keeps the zero vector at zero; for example (0.0001, 0, 0) has
// length2 1e-8, is clamped to 1e-6 and is scaled by 1000 to (0.1, 0, 0).
V3f unit(const V3f& v) { return v * (1.0f / std::sqrt(std::max(v.length2(), kMinSquaredLength))); }

// The multiply happens in size_t, so 3 * index does not overflow int for large vertex numbers.
const float* corner(const float* values, int32_t index) { return values + 3 * static_cast<std::size_t>(index); }
float* corner(float* values, int32_t index) { return values + 3 * static_cast<std::size_t>(index); }

void zero(float* values, int n) {
  if (n > 0) std::memset(values, 0, sizeof(float) * 3 * static_cast<std::size_t>(n));
}

// Per-axis bounds with the start values the point helpers use.
void pointBounds(const float* points, int n, float lo[3], float hi[3]) {
  for (int a = 0; a < 3; ++a) {
    lo[a] = 1e6f;
    hi[a] = -1e6f;
  }
  for (int i = 0; i < n; ++i) {
    for (int a = 0; a < 3; ++a) {
      lo[a] = std::min(lo[a], points[3 * i + a]);
      hi[a] = std::max(hi[a], points[3 * i + a]);
    }
  }
}

}  // namespace

float* accumulateVertexNormals(const float* vertices, int n, const int32_t* triangles, int m, float* normals) {
  zero(normals, n);
  for (int t = 0; t < m; ++t) {
    const int32_t* tri = triangles + 3 * t;
    const V3f a = load(corner(vertices, tri[0]));
    // This is the unnormalised face normal, whose length is twice the triangle's area, so larger
    // triangles weigh more in the vertex sum.
    const V3f nrm = (load(corner(vertices, tri[1])) - a).cross(load(corner(vertices, tri[2])) - a);
    for (int k = 0; k < 3; ++k) addTo(corner(normals, tri[k]), nrm);
  }
  return normals;
}

void smoothVertexVectors(int n, const int32_t* triangles, int m, float* vectors) {
  // The snapshot lets later triangles read old values, not ones already updated in this pass; a
  // negative n copies nothing.
  const std::vector<float> old(vectors, vectors + 3 * static_cast<std::size_t>(std::max(n, 0)));
  zero(vectors, n);
  for (int t = 0; t < m; ++t) {
    const int32_t* tri = triangles + 3 * t;
    const V3f sum =
        load(corner(old.data(), tri[0])) + load(corner(old.data(), tri[1])) + load(corner(old.data(), tri[2]));
    for (int k = 0; k < 3; ++k) addTo(corner(vectors, tri[k]), sum);
  }
}

void normalizeVector(float* v) {
  const V3f u = unit(load(v));
  v[0] = u.x;
  v[1] = u.y;
  v[2] = u.z;
}

int isOnPositiveSide(const float* a, const float* b, const float* c, const float* n) {
  const V3f va = load(a);
  return (load(b) - va).cross(load(c) - va).dot(load(n)) < 0.0f ? 0 : 1;
}

int intersectRayTriangle(const float* a, const float* b, const float* c, const float* origin, const float* direction,
                         float* hit) {
  const V3f va = load(a), vb = load(b), vc = load(c), o = load(origin), dir = load(direction);
  // (b - a) x (c - b) has the same direction as (b - a) x (c - a), because the two differ only by
  // (b - a) x (b - a), which is zero.
  const V3f n = (vb - va).cross(vc - vb);
  const float d = n.dot(dir);
  if (d == 0.0f) return 0;
  // t solves n . (origin + t * dir - a) = 0, which places the hit point on the triangle's plane.
  const float t = -n.dot(o - va) / d;
  if (t < 0.0f) return 0;
  const V3f p = o + dir * t;
  hit[0] = p.x;
  hit[1] = p.y;
  hit[2] = p.z;
  // Each flag tells on which side of one edge p lies; the point is inside only when all three
  // agree. s3 covers edge c to a through isOnPositiveSide.
  const bool s1 = n.dot((vb - va).cross(p - va)) >= 0.0f;
  const bool s2 = n.dot((vc - vb).cross(p - vb)) >= 0.0f;
  const float normal[3] = {n.x, n.y, n.z};
  const bool s3 = isOnPositiveSide(c, a, hit, normal) != 0;
  if (s1 != s2 || s2 != s3) return 0;
  return d < 0.0f ? -1 : 1;
}

void centerPoints(float* points, int n) {
  float lo[3], hi[3];
  pointBounds(points, n, lo, hi);
  for (int i = 0; i < n; ++i) {
    // Each point is shifted by the box midpoint; for lo = -2 and hi = 4 it is shifted by 1, giving
    // the range [-3, 3].
    for (int a = 0; a < 3; ++a) points[3 * i + a] -= (lo[a] + hi[a]) * 0.5f;
  }
}

void scalePoints(float* points, int n, float size) {
  if (n <= 0) return;
  float lo[3], hi[3];
  pointBounds(points, n, lo, hi);
  const float extent = std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
  if (!(extent > 0.0f)) return;  // one point, or all equal: no scale to take
  const float factor = size / extent;
  // Scaling is about the origin, not the box centre; for extents 2, 5, 1 and size 10 the factor is
  // 2.
  for (int i = 0; i < 3 * n; ++i) points[i] *= factor;
}

void smoothNeighbourVectors(int n, const int32_t* triangles, int m, float* vectors) {
  const std::vector<float> old(vectors, vectors + 3 * static_cast<std::size_t>(std::max(n, 0)));
  zero(vectors, n);
  for (int t = 0; t < m; ++t) {
    const int32_t* tri = triangles + 3 * t;
    const V3f v[3] = {load(corner(old.data(), tri[0])), load(corner(old.data(), tri[1])),
                      load(corner(old.data(), tri[2]))};
    // Each corner receives the old vectors of the other two corners, so a neighbour shared by two
    // triangles counts twice.
    for (int k = 0; k < 3; ++k) addTo(corner(vectors, tri[k]), v[(k + 1) % 3] + v[(k + 2) % 3]);
  }
  for (int i = 0; i < n; ++i) normalizeVector(corner(vectors, i));
}

void unitFaceNormalSum(const float* points, int n, const int32_t* triangles, int m, float* normals) {
  zero(normals, n);
  for (int t = 0; t < m; ++t) {
    const int32_t* tri = triangles + 3 * t;
    const V3f p0 = load(corner(points, tri[0])), p1 = load(corner(points, tri[1])), p2 = load(corner(points, tri[2]));
    // Every face adds a unit vector whatever its area, unlike accumulateVertexNormals.
    const V3f u = unit((p0 - p1).cross(p1 - p2));
    for (int k = 0; k < 3; ++k) addTo(corner(normals, tri[k]), u);
  }
  for (int i = 0; i < n; ++i) normalizeVector(corner(normals, i));
}

}  // namespace quorel
