#pragma once
// Triangles recorded edge by edge: every vertex keeps its link, the edges
// opposite it in the triangles recorded for it. The Mesher records the
// triangles of several hull passes here and reads each triangle back once.

#include <cstdint>
#include <utility>
#include <vector>

#include "scan/surface/surface_geometry.h"

namespace quorel {

// The link of one vertex: (e1, e2) pairs in each triangle's cyclic order.
using EdgeList = std::vector<std::pair<int32_t, int32_t>>;

struct LinkMesh {
  explicit LinkMesh(std::vector<Imath::V3f> points_) : points(std::move(points_)), links(points.size()) {}
  std::vector<Imath::V3f> points;
  std::vector<EdgeList> links;  // one per point
};

// Records in `link` (the link of vertex v) the edge of triangle t opposite
// v: (b, c) for v = a, (c, a) for v = b, (a, b) for v = c. Returns 1 when it
// was added or v is not a corner of t, 0 when the edge or its reverse was
// already there.
int addLinkEdge(EdgeList& link, const quorel::Triangle& t, int32_t v);

// triangles := every triangle recorded in `mesh`, each once whatever the
// vertex and orientation it was recorded from, in vertex order.
void assembleTriangles(const LinkMesh& mesh, std::vector<quorel::Triangle>& triangles);

}  // namespace quorel
