/*
 * Checks the mesh geometry helpers on small hand-built inputs: face normals summed into vertices,
 * vector normalising, ray-triangle and side tests, and centring and scaling of point lists. Vertex
 * and vector arrays are flat xyz triples and triangle lists are flat index triples, so vertex v's
 * components sit at 3v, 3v+1 and 3v+2.
 */
#include "mesh/geometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quorel {

namespace {

// The unit right triangle in the z = 0 plane; the cross product (1,0,0) x (0,1,0) = (0,0,1) has
// length 1, twice the triangle's area of 0.5.
const float kTriangle[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
const int32_t kOneTriangle[3] = {0, 1, 2};

TEST(VertexNormals, OneTriangleAccumulatesThenSmooths) {
  // Filled with 7s so the checks below show that accumulateVertexNormals overwrites the output
  // rather than adding to what was there.
  float normals[9] = {7, 7, 7, 7, 7, 7, 7, 7, 7};
  accumulateVertexNormals(kTriangle, 3, kOneTriangle, 1, normals);
  for (int v = 0; v < 3; ++v) {
    EXPECT_FLOAT_EQ(normals[3 * v], 0);
    EXPECT_FLOAT_EQ(normals[3 * v + 1], 0);
    EXPECT_FLOAT_EQ(normals[3 * v + 2], 1);
  }
  // Each vertex of the one triangle then holds the sum of the three corners' z of 1, so 3, and the
  // result is not renormalised.
  smoothVertexVectors(3, kOneTriangle, 1, normals);
  for (int v = 0; v < 3; ++v) EXPECT_FLOAT_EQ(normals[3 * v + 2], 3);
}

TEST(VertexNormals, SharedVertexSumsAreaWeightedNormals) {
  // Two triangles around vertex 0: one in z = 0 (area 0.5), one in x = 0 (area 2).
  const float v[] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 2, 0, 2, 0};
  const int32_t t[] = {0, 1, 2, 0, 4, 3};
  float n[15];
  accumulateVertexNormals(v, 5, t, 2, n);
  EXPECT_FLOAT_EQ(n[0], 4);  // (0,2,0) x (0,0,2) = (4,0,0), area 2
  // The second triangle has no z component, so n[2] keeps the first triangle's 1; the expected
  // values are raw cross products, each weighted by twice its triangle's area.
  EXPECT_FLOAT_EQ(n[2], 1);
}

// The zero vector stays zero, and 0.0001 is expected to become 0.1 rather than 1, so very short
// vectors are not brought up to unit length.
TEST(NormalizeVector, Table) {
  struct Case {
    float in[3], out[3];
  } cases[] = {
      {{0, 0, 0}, {0, 0, 0}},
      {{0.0001f, 0, 0}, {0.1f, 0, 0}},
      {{3, 0, 4}, {0.6f, 0, 0.8f}},
  };
  for (const auto& c : cases) {
    float v[3] = {c.in[0], c.in[1], c.in[2]};
    normalizeVector(v);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(v[k], c.out[k], 1e-6f);
  }
}

TEST(IntersectRayTriangle, Table) {
  const float a[] = {0, 0, 0}, b[] = {1, 0, 0}, c[] = {0, 1, 0};
  struct Case {
    float origin[3], direction[3];
    int result;
    bool checkHit;
  } cases[] = {
      {{0.2f, 0.2f, 1}, {0, 0, -1}, -1, true}, {{0.2f, 0.2f, -1}, {0, 0, 1}, 1, true},
      {{0.2f, 0.2f, 1}, {1, 0, 0}, 0, false},  // parallel
      {{0.2f, 0.2f, 1}, {0, 0, 1}, 0, false},  // pointing away
      {{0.8f, 0.8f, 1}, {0, 0, -1}, 0, true},  // plane hit outside the triangle
  };
  // Result -1 or 1 tells which side the ray comes from and 0 is a miss; the case whose plane hit
  // lies outside the triangle still expects hit filled with the plane point although it returns 0.
  for (const auto& k : cases) {
    float hit[3] = {-9, -9, -9};
    EXPECT_EQ(intersectRayTriangle(a, b, c, k.origin, k.direction, hit), k.result);
    if (k.checkHit) {
      EXPECT_FLOAT_EQ(hit[0], k.origin[0]);
      EXPECT_FLOAT_EQ(hit[1], k.origin[1]);
      EXPECT_FLOAT_EQ(hit[2], 0);
    }
  }
  // Reversed winding still finds the hit, with the sign flipped.
  float hit[3];
  const float origin[] = {0.2f, 0.2f, 1}, down[] = {0, 0, -1};
  // Swapping b and c flips the triangle's normal, so the same downward ray now returns 1 instead
  // of -1.
  EXPECT_EQ(intersectRayTriangle(a, c, b, origin, down, hit), 1);
}

TEST(IsOnPositiveSide, SignAndNaN) {
  const float a[] = {0, 0, 0}, b[] = {1, 0, 0}, c[] = {0, 1, 0};
  const float up[] = {0, 0, 1}, down[] = {0, 0, -1}, nan[] = {NAN, 0, 0};
  EXPECT_EQ(isOnPositiveSide(a, b, c, up), 1);
  EXPECT_EQ(isOnPositiveSide(a, b, c, down), 0);
  // A NaN point gets the same answer, 1, as a point on the positive side.
  EXPECT_EQ(isOnPositiveSide(a, b, c, nan), 1);
}

TEST(PointHelpers, CenterThenScale) {
  float p[] = {1, 2, 3, 3, 6, 4};
  // The centre of (1,2,3) and (3,6,4) is (2,4,3.5), so 1 becomes -1, 6 becomes 2 and 4 becomes
  // 0.5.
  centerPoints(p, 2);
  EXPECT_FLOAT_EQ(p[0], -1);
  EXPECT_FLOAT_EQ(p[4], 2);
  EXPECT_FLOAT_EQ(p[5], 0.5f);
  scalePoints(p, 2, 1.0f);  // largest extent 4 (y) becomes 1
  EXPECT_FLOAT_EQ(p[1], -0.5f);
  EXPECT_FLOAT_EQ(p[4], 0.5f);
  float single[] = {5, 5, 5};
  scalePoints(single, 1, 2.0f);  // zero extent: left alone, no division by zero
  EXPECT_FLOAT_EQ(single[0], 5);
}

TEST(PointHelpers, NeighbourSmoothingAndUnitNormalsAreUnitLength) {
  float vectors[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  // Each vertex takes the normalised sum of the other corners' vectors without its own, so vertex
  // 0's (1,0,0) drops out and 0.7071 remains in y.
  smoothNeighbourVectors(3, kOneTriangle, 1, vectors);
  EXPECT_FLOAT_EQ(vectors[0], 0);  // vertex 0 gets (0,1,0) + (0,0,1), normalised
  EXPECT_NEAR(vectors[1], 0.70710677f, 1e-6f);
  float normals[9];
  // Only the size of z is checked, so either winding sign passes; each face adds its unit normal,
  // so one triangle gives length 1 whatever its area.
  unitFaceNormalSum(kTriangle, 3, kOneTriangle, 1, normals);
  for (int v = 0; v < 3; ++v) EXPECT_NEAR(std::fabs(normals[3 * v + 2]), 1.0f, 1e-6f);
}

}  // namespace

}  // namespace quorel
