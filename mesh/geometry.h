#pragma once
// Small geometry helpers over raw vertex and triangle arrays.
//
// Vertices and vectors are float triples x, y, z laid out one after the other
// (vertex j at [3j], [3j+1], [3j+2]); triangles are int32 triples of 0-based
// vertex indices. Counts are item counts (N vertices, M triangles). The
// helpers check nothing: callers keep indices below N (validateModel does so
// for trees read from files).

#include <cstdint>

namespace quorel {

// Sets the N normals to the sum of the unnormalised face normals
// (b - a) x (c - a) of the triangles around each vertex (length = twice the
// area; points to the side from which a, b, c run counter-clockwise).
// Returns `normals`.
float* accumulateVertexNormals(const float* vertices, int n, const int32_t* triangles, int m, float* normals);

// One neighbour pass: every vector becomes the sum, over its triangles, of
// the three old corner vectors of each. Not normalised.
void smoothVertexVectors(int n, const int32_t* triangles, int m, float* vectors);

// Scales v by 1 / sqrt(max(|v|^2, 1e-6)): never divides by zero; vectors
// shorter than 0.001 grow by 1000 rather than reaching unit length.
void normalizeVector(float* v);

// 1 when ((b - a) x (c - a)) . n >= 0 (also for NaN), else 0.
int isOnPositiveSide(const float* a, const float* b, const float* c, const float* n);

// The ray origin + t * direction (t >= 0) against the triangle (a, b, c).
// Returns 0 when parallel, behind the origin or outside the triangle; -1
// when it meets the side that (b - a) x (c - b) points to, else +1. `hit`
// receives the point on the triangle's plane whenever t >= 0.
int intersectRayTriangle(const float* a, const float* b, const float* c, const float* origin, const float* direction,
                         float* hit);

// Moves the N points so that their bounding box is centred on the origin.
void centerPoints(float* points, int n);
// Scales the N points so that the largest bounding-box extent becomes `size`.
// Does nothing for N <= 0 or a zero extent.
void scalePoints(float* points, int n, float size);
// Every vector becomes the normalised sum of the old vectors of its
// neighbours across its triangles (its own old vector excluded).
void smoothNeighbourVectors(int n, const int32_t* triangles, int m, float* vectors);
// Every normal becomes the normalised sum of the unit normals
// (p0 - p1) x (p1 - p2) of its triangles.
void unitFaceNormalSum(const float* points, int n, const int32_t* triangles, int m, float* normals);

}  // namespace quorel
