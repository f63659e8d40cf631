/*
 * Builds the status line's size text: every mesh's triangles pick the vertices that are bounded,
 * and the box's sides, times the cell size, are printed as millimetres.
 */
#include "app/status/model_size.h"

#include <cmath>
#include <cstdio>

#include "mesh/mesh_tree.h"

namespace quorel {

namespace {
// Below this, whole millimetres say too little of a small part.
constexpr double kTenthsBelowMm = 10.0;

std::string millimetres(double mm) {
  char text[32];
  // The 0.05 margin keeps values that would round up to 10 from printing as "10.0": 9.94 gives
  // "9.9", 9.96 gives "10".
  if (mm < kTenthsBelowMm - 0.05)
    std::snprintf(text, sizeof text, "%.1f", mm);
  else
    std::snprintf(text, sizeof text, "%.0f", mm);
  return text;
}
}  // namespace

Imath::Box3d modelBounds(const pnt& root) {
  Imath::Box3d bounds;
  forEachMesh(root, [&bounds](const pnt& mesh, const cArray* vertices) {
    pnt verti;
    // Meshes without float xyz vertices or an int "verti" index array add nothing to the box.
    if (vertices == nullptr || vertices->type != tFloat || vertices->nx != 3 || !mesh.find("verti", verti) ||
        verti.type() != tArray)
      return;
    const cArray& triangles = verti.rCa();
    if (triangles.type != tInt) return;
    const float* v = vertices->as<float>();
    const int32_t* t = triangles.as<int32_t>();
    const int64_t vertexCount = vertices->count() / 3;
    // Only vertices that some triangle uses widen the box, so stray vertices do not change the
    // size.
    for (int64_t i = 0; i < triangles.count(); ++i) {
      const int64_t index = t[i];
      // Indices outside the vertex array are skipped, not clamped.
      if (index < 0 || index >= vertexCount) continue;
      bounds.extendBy(Imath::V3d(v[3 * index], v[3 * index + 1], v[3 * index + 2]));
    }
  });
  return bounds;
}

std::string modelSizeText(const Imath::Box3d& bounds, double cellMm) {
  if (bounds.isEmpty()) return {};
  const Imath::V3d size = bounds.size() * cellMm;
  return millimetres(size.x) + " \u00d7 " + millimetres(size.y) + " \u00d7 " + millimetres(size.z) + " mm";
}

std::string withModelSize(std::string line, const pnt& root, double cellMm) {
  const std::string size = modelSizeText(modelBounds(root), cellMm);
  // An empty box gives an empty size, and the line stays as it was.
  if (!size.empty()) line += ", " + size;
  return line;
}

}  // namespace quorel
