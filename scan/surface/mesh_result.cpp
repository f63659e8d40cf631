/*
 * Writes a mesh into an end message: vertices become a tFloat array and triangles a tInt array,
 * three wide with one row per item, stored as "vert" and "verti" in the one map of the "meshes"
 * list.
 */
#include "scan/surface/mesh_result.h"

#include <algorithm>

namespace quorel {

using Imath::V3f;

namespace {
cArray vertexArray(std::span<const V3f> vertices) {
  cArray a(tFloat, 3, static_cast<int32_t>(vertices.size()), 1);
  float* out = a.as<float>();
  for (const V3f& v : vertices) {
    *out++ = v.x;
    *out++ = v.y;
    *out++ = v.z;
  }
  return a;
}

cArray triangleArray(std::span<const Triangle> triangles) {
  cArray a(tInt, 3, static_cast<int32_t>(triangles.size()), 1);
  int32_t* out = a.as<int32_t>();
  // std::copy returns the end of what it wrote, so each triangle's three indices follow the
  // previous one's.
  for (const Triangle& t : triangles) out = std::copy(t.begin(), t.end(), out);
  return a;
}
}  // namespace

void addMeshRoot(const pnt& end, std::span<const V3f> vertices, std::span<const Triangle> triangles) {
  end.addString("name", "ROOT");
  cNameSpaceArray meshes;
  meshes.push_back(pnt::make(tNameSpace));
  const pnt mesh = meshes[0];
  end.addNsa("meshes", meshes);
  mesh.rNs().insert("vert", tArray, pnt(varitype(vertexArray(vertices))));
  mesh.rNs().insert("verti", tArray, pnt(varitype(triangleArray(triangles))));
}

}  // namespace quorel
