// Picking and the selection tools: they work with the matrices and viewport
// that the last draw saved.

#include <Imath/ImathMatrix.h>
#include <Imath/ImathVec.h>

#include <cmath>
#include <exception>

#include "mesh/geometry.h"
#include "mesh/mesh_tree.h"
#include "mesh/view/mesh_view.h"
#include "quorel/error.h"

namespace quorel {

namespace {

using Imath::M44d;
using Imath::V3d;
using Imath::V3f;

// Meshes are rejected unless the ray passes within maxSize x this of their centre.
constexpr double kBoundingSphereFactor = 1.4142135;
// Above this many indices, triangles whose first corner lies farther than
// kNearRayDistance from the ray are rejected before the full test.
constexpr int64_t kLargeMeshIndices = 64999;
constexpr double kNearRayDistance = 10.0;
// Mesh boxes count as inside the selected box up to this fraction of their size.
constexpr float kInsideSizeFactor = 0.49f;

// Object <-> window coordinates through saved GL matrices, as GLU maps them.
class WindowMapping {
 public:
  WindowMapping(const double modelview[16], const double projection[16], const int32_t viewport[4])
      : viewport_(viewport) {
    // GL's column-major arrays read as rows give the row-vector matrices.
    const M44d mv(reinterpret_cast<const double(*)[4]>(modelview));
    const M44d pr(reinterpret_cast<const double(*)[4]>(projection));
    forward_ = mv * pr;
    if (forward_.determinant() == 0.0) raiseError("the saved matrices are singular");
    inverse_ = forward_.inverse();
  }

  V3d project(const V3d& p) const {
    const V3d ndc = homogeneous(p, forward_);
    return {viewport_[0] + viewport_[2] * (ndc.x + 1) / 2, viewport_[1] + viewport_[3] * (ndc.y + 1) / 2,
            (ndc.z + 1) / 2};
  }

  V3d unproject(const V3d& win) const {
    const V3d ndc((win.x - viewport_[0]) / viewport_[2] * 2 - 1, (win.y - viewport_[1]) / viewport_[3] * 2 - 1,
                  win.z * 2 - 1);
    return homogeneous(ndc, inverse_);
  }

 private:
  static V3d homogeneous(const V3d& p, const M44d& m) {
    const double x = p.x * m[0][0] + p.y * m[1][0] + p.z * m[2][0] + m[3][0];
    const double y = p.x * m[0][1] + p.y * m[1][1] + p.z * m[2][1] + m[3][1];
    const double z = p.x * m[0][2] + p.y * m[1][2] + p.z * m[2][2] + m[3][2];
    const double w = p.x * m[0][3] + p.y * m[1][3] + p.z * m[2][3] + m[3][3];
    if (w == 0.0 || !std::isfinite(w)) raiseError("point maps to infinity");
    return {x / w, y / w, z / w};
  }

  const int32_t* viewport_;
  M44d forward_;
  M44d inverse_;
};

V3f centreOf(const pnt& mesh) {
  return {mesh.child("centerX").rFloat(), mesh.child("centerY").rFloat(), mesh.child("centerZ").rFloat()};
}

V3f sizeOf(const pnt& mesh) {
  return {mesh.child("sizeX").rFloat(), mesh.child("sizeY").rFloat(), mesh.child("sizeZ").rFloat()};
}

void toggle(const pnt& mesh) {
  int32_t& flag = mesh.child("disablePaint").rInt();
  flag = flag == 0 ? 1 : 0;
}

const V3f& corner(const cArray& vertices, int32_t index) {
  return *reinterpret_cast<const V3f*>(vertices.as<float>() + 3 * static_cast<std::size_t>(index));
}

}  // namespace

int MeshView::pick(double winX, double winY, int side, float winZ) {
  if (!root.has("meshes")) return -1;
  try {
    const WindowMapping mapping(modelview, projection, viewport);
    const double y = viewport[3] - winY;
    const V3f p0(mapping.unproject({winX, y, winZ}));
    const V3f d = V3f(mapping.unproject({winX, y, 1.0})) - p0;
    const double lengthSquared = d.length2();
    double best = 2.0;
    int result = -1;
    int index = -1;
    forEachMesh(root, [&](const pnt& mesh, const cArray* vertices) {
      ++index;
      if (mesh.child("disablePaint").rInt() != paintState) return;
      const double dist = ((centreOf(mesh) - p0) % d).length() / d.length();
      if (!(mesh.child("maxSize").rFloat() * kBoundingSphereFactor > dist)) return;
      const cArray& verti = shapedArray(mesh, "verti", tInt, 3);
      if (vertices == nullptr) raiseError("[vert] not found");
      checkIndices(verti, vertices->ny);
      const bool large = verti.count() > kLargeMeshIndices;
      const int32_t* t = verti.as<int32_t>();
      for (int32_t k = 0; k < verti.ny; ++k, t += 3) {
        const V3f& a = corner(*vertices, t[0]);
        if (large && ((a - p0) % d).length2() >= kNearRayDistance * kNearRayDistance * lengthSquared) continue;
        V3f hit;
        const int rc = intersectRayTriangle(&a.x, &corner(*vertices, t[1]).x, &corner(*vertices, t[2]).x, &p0.x,
                                            &d.x, &hit.x);
        const bool accepted = rc != 0 && (side == 0 || (side == 1 && rc == 1) || (side == 2 && rc == -1));
        if (!accepted) continue;
        const double depth = mapping.project(V3d(hit)).z;
        if (depth < best) {
          best = depth;
          result = index;
          pickPoint[0] = hit.x;
          pickPoint[1] = hit.y;
          pickPoint[2] = hit.z;
        }
      }
    });
    return result;
  } catch (const char*) {
    return -1;
  } catch (const std::exception&) {
    return -1;
  }
}

void MeshView::toggleOutsideViewport() {
  try {
    const WindowMapping mapping(modelview, projection, viewport);
    forEachMesh(root, [&](const pnt& mesh, const cArray*) {
      if (mesh.child("disablePaint").rInt() != paintState) return;
      const V3d win = mapping.project(V3d(centreOf(mesh)));
      if (win.x < viewport[0] || win.x > viewport[2] || win.y < viewport[1] || win.y > viewport[3]) toggle(mesh);
    });
  } catch (const char*) {
    // Stops at the first mesh it cannot read; the flags toggled so far stay.
  }
}

void MeshView::isolateSelected() {
  if (selected < 0) return;
  try {
    const pnt& chosen = root.child("meshes").item(static_cast<std::size_t>(selected));
    const V3f half = sizeOf(chosen) * 0.5f;
    const V3f c = centreOf(chosen);
    int index = -1;
    forEachMesh(root, [&](const pnt& mesh, const cArray*) {
      if (++index == selected || mesh.child("disablePaint").rInt() != paintState) return;
      const V3f offset = centreOf(mesh) - c;
      const V3f size = sizeOf(mesh);
      bool inside = true;
      for (int a = 0; a < 3; ++a) inside = inside && std::abs(offset[a]) < half[a] && size[a] * kInsideSizeFactor <= half[a];
      if (!inside) toggle(mesh);
    });
  } catch (const char*) {
    // Stops at the first mesh it cannot read; the flags toggled so far stay.
  }
}

}  // namespace quorel
