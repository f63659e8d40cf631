#pragma once
// Reading a surface step's result and checking the shape of a triangle mesh.

#include <string>
#include <vector>

#include "quorel/tree.h"
#include "scan/surface/surface_geometry.h"

namespace quorel {

struct PlainMesh {
  std::vector<Imath::V3f> vertices;
  std::vector<quorel::Triangle> triangles;
};

// The first mesh under "meshes" of a result root; checks the array types and
// shapes with gtest assertions.
PlainMesh readResultMesh(const pnt& root);

// "" when every undirected edge belongs to exactly two triangles and every
// directed edge occurs once (closed and consistently oriented); otherwise a
// description of the first fault.
std::string closedSurfaceFault(const std::vector<quorel::Triangle>& triangles);

// Vertices used by triangles - edges + triangles.
int eulerCharacteristic(const std::vector<quorel::Triangle>& triangles);

// Volume enclosed by a closed mesh (divergence theorem); positive when the
// triangles run counter-clockwise seen from outside.
double signedVolume(const PlainMesh& mesh);

}  // namespace quorel
