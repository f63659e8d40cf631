#pragma once
// Mesh decimation: a linked working copy of one mesh map that removes
// vertices in flat regions by collapsing each onto its nearest neighbour.
//
// Expected use: construct on a mesh map, run ONE pass, write back. A pass
// leaves the face lists stale (triangles moved onto a neighbour are not
// added to its list), so a second pass on the same sMesh is refused; build a
// new sMesh from the written-back mesh instead. Every step traces on diag().

#include <cstdint>
#include <vector>

#include "quorel/tree.h"

namespace quorel {

// Unit normal (a - b) x (b - c) / sqrt(max(|n|^2, 1e-6)) of the triangle.
void triangleUnitNormal(const float* a, const float* b, const float* c, float* out);
// Cosine of the corner angle at a of the triangle (a, b, c); lengths below
// 0.001 count as 0.001.
float vertexAngleCos(const float* a, const float* b, const float* c);

class sMesh {
 public:
  struct Vertex {
    float position[3];
    bool marked = false;         // to be removed by the running pass
    std::vector<int32_t> faces;  // triangles using it, in creation order
  };
  struct Tri {
    float normal[3];    // unit normal at construction
    int32_t corner[3];  // vertex numbers, in "verti" order
    bool dead = false;  // degenerate after a collapse
  };

  // Reads "vert" (tFloat 3 x N) and "verti" (tInt 3 x M) and empties the
  // mesh map. Triangles with a repeated index are dropped (counted as
  // " DegenerateTris"), then vertices no triangle uses, the rest renumbered
  // in order. A missing or misshapen array or an index out of range raises
  // before the map changes.
  explicit sMesh(const pnt& mesh);
  ~sMesh();
  sMesh(const sMesh&) = delete;
  sMesh& operator=(const sMesh&) = delete;

  // Marks every vertex with at least 3 faces whose mean squared deviation of
  // unit face normals from their mean is below `threshold` (strictly), and
  // every vertex with one face; collapses. Returns the vertices removed.
  int decimateByWeight(float threshold);
  // Marks every vertex that has, in one of its triangles, a corner cosine
  // below `threshold` (strictly); collapses. Returns the vertices removed.
  int decimateByAngle(float threshold);

  // `mesh` is made to share a new map holding only "vert" and "verti"; the
  // map it held before is emptied.
  void writeBack(pnt& mesh) const;

  const std::vector<Vertex>& vertices() const { return vertices_; }
  const std::vector<Tri>& triangles() const { return triangles_; }

 private:
  void beginPass();
  // Collapses every marked vertex, in order, onto its nearest neighbour
  // (neighbours in ascending vertex number; ties go to the lowest number).
  // A vertex next to a dead triangle, or without a candidate, is unmarked.
  int collapseMarked();
  void cleanUp();

  std::vector<Vertex> vertices_;
  std::vector<Tri> triangles_;
  bool passDone_ = false;
};

}  // namespace quorel
