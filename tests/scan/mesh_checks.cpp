/*
 * Turns a result tree into plain vertex and triangle lists and measures their shape.
 * readResultMesh copies the flat float and int arrays row by row. closedSurfaceFault and
 * eulerCharacteristic look only at the index triples, while signedVolume needs both lists. Checks
 * report through gtest expectations, which do not stop the test, so readResultMesh still returns a
 * mesh after a failed type or shape check.
 */
#include "tests/scan/mesh_checks.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <utility>

namespace quorel {

using Imath::V3f;
using quorel::Triangle;

PlainMesh readResultMesh(const pnt& root) {
  PlainMesh mesh;
  EXPECT_EQ(root.child("name").rString(), "ROOT");
  const pnt& m = root.child("meshes").item(0);
  const cArray& vert = m.child("vert").rCa();
  const cArray& verti = m.child("verti").rCa();
  EXPECT_EQ(vert.type, tFloat);
  EXPECT_EQ(vert.nx, 3);
  EXPECT_EQ(verti.type, tInt);
  EXPECT_EQ(verti.nx, 3);
  const float* v = vert.as<float>();
  // Row i of the ny rows starts at float 3*i; with ny = 2, floats 0..5 give two vertices.
  for (int32_t i = 0; i < vert.ny; ++i) mesh.vertices.push_back({v[3 * i], v[3 * i + 1], v[3 * i + 2]});
  const int32_t* t = verti.as<int32_t>();
  bool inRange = true;
  for (int32_t i = 0; i < verti.ny; ++i) {
    mesh.triangles.push_back({t[3 * i], t[3 * i + 1], t[3 * i + 2]});
    // inRange turns false for good once any index is negative or not below the vertex count; every
    // triangle is kept either way, and the verdict is one expectation after the loop.
    for (int k = 0; k < 3; ++k) inRange = inRange && t[3 * i + k] >= 0 && t[3 * i + k] < vert.ny;
  }
  EXPECT_TRUE(inRange) << "a triangle index outside the vertex array";
  return mesh;
}

std::string closedSurfaceFault(const std::vector<Triangle>& triangles) {
  std::map<std::pair<int32_t, int32_t>, int> directed;
  for (const Triangle& t : triangles) {
    // Counts each directed edge in the triangle's winding order, so triangle (0,1,2) adds 0-1, 1-2
    // and 2-0.
    for (int k = 0; k < 3; ++k) ++directed[{t[k], t[(k + 1) % 3]}];
  }
  // The map visits edges in ascending (first, second) order, so the fault reported is the first in
  // that order, not in triangle order.
  for (const auto& [edge, count] : directed) {
    if (count != 1)
      return "edge " + std::to_string(edge.first) + "-" + std::to_string(edge.second) + " used " +
             std::to_string(count) + " times in one direction";
    // A neighbour wound the wrong way already shows as a count of 2 above, so a missing reverse
    // edge here marks an open border.
    if (directed.find({edge.second, edge.first}) == directed.end()) {
      return "edge " + std::to_string(edge.first) + "-" + std::to_string(edge.second) + " has no opposite";
    }
  }
  // An empty list has no edges and also returns "".
  return "";
}

int eulerCharacteristic(const std::vector<Triangle>& triangles) {
  std::set<int32_t> vertices;
  std::set<std::pair<int32_t, int32_t>> edges;
  for (const Triangle& t : triangles) {
    for (int k = 0; k < 3; ++k) {
      vertices.insert(t[k]);
      // minmax makes 1-2 and 2-1 one undirected edge, so an edge shared by two triangles counts
      // once.
      edges.insert(std::minmax(t[k], t[(k + 1) % 3]));
    }
  }
  // A tetrahedron gives 4 - 6 + 4 = 2, as does any closed surface of a sphere's shape.
  return static_cast<int>(vertices.size()) - static_cast<int>(edges.size()) + static_cast<int>(triangles.size());
}

double signedVolume(const PlainMesh& mesh) {
  double sum = 0.0;
  for (const Triangle& t : mesh.triangles) {
    const V3f& a = mesh.vertices[static_cast<std::size_t>(t[0])];
    const V3f& b = mesh.vertices[static_cast<std::size_t>(t[1])];
    const V3f& c = mesh.vertices[static_cast<std::size_t>(t[2])];
    // The triple product a·(b×c) is six times the signed volume of the tetrahedron from the origin
    // to the triangle; over a closed surface the origin's share cancels.
    sum += static_cast<double>(a.x) * (static_cast<double>(b.y) * c.z - static_cast<double>(b.z) * c.y) -
           static_cast<double>(a.y) * (static_cast<double>(b.x) * c.z - static_cast<double>(b.z) * c.x) +
           static_cast<double>(a.z) * (static_cast<double>(b.x) * c.y - static_cast<double>(b.y) * c.x);
  }
  // For a=(1,0,0), b=(0,1,0), c=(0,0,1) the product is 1, giving 1/6.
  return sum / 6.0;
}

}  // namespace quorel
