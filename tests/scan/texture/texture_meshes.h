#pragma once
// Meshes for the texture tests.

#include <Imath/ImathVec.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "mesh/triangle_mesh.h"
#include "mesh/triangle_mesh_tree.h"
#include "quorel/tree.h"

namespace quorel {

// The faces of an axis-aligned box (page coordinates, cells) but its
// bottom, as triangles about `step` cells a side, in mesh coordinates (from
// the cube's corner), each face with vertices and inward normals of its own.
struct TestMesh {
  std::vector<float> vertices, normals;
  std::vector<int32_t> triangles;

  void addBox(const Imath::V3d& lo, const Imath::V3d& hi, const Imath::V3d& corner, double step) {
    for (int axis = 0; axis < 3; ++axis)
      for (const int side : {0, 1}) {
        if (axis == 2 && side == 0) continue;  // stands on the page
        const int u = (axis + 1) % 3, v = (axis + 2) % 3;
        const int nu = std::max(1, static_cast<int>(std::ceil((hi[u] - lo[u]) / step)));
        const int nv = std::max(1, static_cast<int>(std::ceil((hi[v] - lo[v]) / step)));
        Imath::V3d normal(0.0);
        normal[axis] = side ? -1 : 1;  // inward, as the Mesher winds its triangles
        const auto first = static_cast<int32_t>(vertices.size() / 3);
        for (int b = 0; b <= nv; ++b)
          for (int a = 0; a <= nu; ++a) {
            Imath::V3d p;
            p[axis] = side ? hi[axis] : lo[axis];
            p[u] = lo[u] + (hi[u] - lo[u]) * a / nu;
            p[v] = lo[v] + (hi[v] - lo[v]) * b / nv;
            for (int k = 0; k < 3; ++k) {
              vertices.push_back(static_cast<float>(p[k] - corner[k]));
              normals.push_back(static_cast<float>(normal[k]));
            }
          }
        for (int b = 0; b < nv; ++b)
          for (int a = 0; a < nu; ++a) {
            const int32_t i = first + b * (nu + 1) + a;
            triangles.insert(triangles.end(), {i, i + 1, i + nu + 1, i + 1, i + nu + 2, i + nu + 1});
          }
      }
  }
};

// A mesh as the mesh pass hands it to the texturing: vertices and normals,
// triangles and zero texture coordinates.
inline TriangleMesh meshToTexture(const std::vector<float>& vertices, const std::vector<float>& normals,
                                  const std::vector<int32_t>& triangles) {
  TriangleMesh mesh;
  mesh.vertices.resize(vertices.size() / 3);
  mesh.normals.resize(normals.size() / 3);
  mesh.triangles.resize(triangles.size() / 3);
  std::copy(vertices.begin(), vertices.end(), flatFloats(mesh.vertices).begin());
  std::copy(normals.begin(), normals.end(), flatFloats(mesh.normals).begin());
  std::copy(triangles.begin(), triangles.end(), flatCorners(mesh.triangles).begin());
  mesh.textureCoordinates.assign(mesh.vertices.size(), Imath::V3f(0.0f));
  return mesh;
}

// The mesh's map as files hold it.
inline pnt meshMapOf(const TriangleMesh& mesh) { return meshRoot(mesh).child("meshes").item(0); }

}  // namespace quorel
