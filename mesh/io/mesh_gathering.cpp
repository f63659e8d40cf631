#include "mesh/io/mesh_gathering.h"

#include <Imath/ImathMatrix.h>
#include <Imath/ImathVec.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "mesh/mesh_tree.h"
#include "quorel/error.h"

namespace {

using Imath::M44d;
using Imath::V3d;

// The list under `key`, or an empty handle when absent; anything but a list
// of maps raises.
pnt listUnder(const pnt& node, const char* key) {
  pnt list;
  if (!node.find(key, list)) return {};
  if (list.type() != tNameSpaceArray) raiseError("\"%s\" is not a list of maps", key);
  return list;
}

// Visits `tree` and then every frame below it, depth first in file order,
// each with the state that `step` derives from its parent's state and the
// frame. An explicit stack, so that the depth of the hierarchy costs no
// call stack.
template <class State, class Step, class Visit>
void walkFrames(const pnt& tree, State top, Step step, Visit visit) {
  std::vector<std::pair<pnt, State>> pending;
  pending.emplace_back(tree, std::move(top));
  while (!pending.empty()) {
    auto [node, state] = std::move(pending.back());
    pending.pop_back();
    visit(node, state);
    const pnt frames = listUnder(node, "frames");
    if (!frames) continue;
    const cNameSpaceArray& list = frames.rNsa();
    for (std::size_t i = list.size(); i-- > 0;) {
      if (list[i].type() != tNameSpace) raiseError("\"frames\" is not a list of maps");
      pending.emplace_back(list[i], step(state, list[i]));
    }
  }
}

struct Nothing {};
constexpr auto kNoStep = [](Nothing, const pnt&) { return Nothing{}; };

// A frame's own FrameTransformMatrix; identity without one.
M44d frameMatrix(const pnt& frame) {
  pnt ftm;
  if (!frame.find("ftm", ftm)) return M44d();
  const bool floats16 = ftm.type() == tArray && ftm.rCa().type == tFloat && ftm.rCa().count() == 16;
  M44d m;
  for (int i = 0; floats16 && i < 16; ++i) m[i / 4][i % 4] = ftm.rCa().as<float>()[i];
  for (int i = 0; i < 16; ++i) {
    if (!floats16 || !std::isfinite(m[i / 4][i % 4])) {
      raiseError("frame '%s': [ftm] is not 16 finite floats", frame.valueOr<std::string>("name", "").c_str());
    }
  }
  return m;
}

// Row vectors: a point of the frame is p * local * parent's world.
M44d childWorld(const M44d& parent, const pnt& frame) { return frameMatrix(frame) * parent; }

bool isTriples(const NsEntry* e, int32_t type) {
  return e != nullptr && e->value.type() == tArray && e->value.rCa().type == type && e->value.rCa().nx == 3 &&
         e->value.rCa().nz == 1;
}

cArray placedPoints(const cArray& points, const M44d& world) {
  cArray out(tFloat, 3, points.ny, 1);
  const float* p = points.as<float>();
  float* q = out.as<float>();
  for (int64_t i = 0; i < points.count(); i += 3) {
    // Affine: a last column other than (0, 0, 0, 1) is no placement and is
    // ignored rather than divided by.
    const V3d v(p[i], p[i + 1], p[i + 2]);
    V3d w;
    world.multDirMatrix(v, w);
    w += V3d(world[3][0], world[3][1], world[3][2]);
    q[i] = static_cast<float>(w.x);
    q[i + 1] = static_cast<float>(w.y);
    q[i + 2] = static_cast<float>(w.z);
  }
  return out;
}

// Normals follow the inverse transpose of the linear part: n * cofactor,
// with the determinant's sign (a mirror must not turn them inside out) and
// each normal's own length, since normals read from files are kept as read.
cArray placedNormals(const cArray& normals, const M44d& world, double det) {
  double c[3][3];
  for (int r = 0; r < 3; ++r) {
    for (int k = 0; k < 3; ++k) {
      const int r0 = (r + 1) % 3, r1 = (r + 2) % 3, k0 = (k + 1) % 3, k1 = (k + 2) % 3;
      c[r][k] = (world[r0][k0] * world[r1][k1] - world[r0][k1] * world[r1][k0]) * (det < 0 ? -1.0 : 1.0);
    }
  }
  cArray out(tFloat, 3, normals.ny, 1);
  const float* p = normals.as<float>();
  float* q = out.as<float>();
  for (int64_t i = 0; i < normals.count(); i += 3) {
    const V3d n(p[i], p[i + 1], p[i + 2]);
    V3d t;
    for (int k = 0; k < 3; ++k) t[k] = n.x * c[0][k] + n.y * c[1][k] + n.z * c[2][k];
    const double length = t.length();
    if (length > 0) t *= n.length() / length;
    q[i] = static_cast<float>(t.x);
    q[i + 1] = static_cast<float>(t.y);
    q[i + 2] = static_cast<float>(t.z);
  }
  return out;
}

cArray reversedCorners(const cArray& triangles) {
  cArray out = triangles;
  int32_t* t = out.as<int32_t>();
  for (int64_t i = 0; i < out.count(); i += 3) std::swap(t[i + 1], t[i + 2]);
  return out;
}

// A copy of `mesh` placed by `world`; arrays of another shape stay as they
// are, for validateModel to name.
pnt placedMesh(const pnt& mesh, const M44d& world) {
  if (mesh.type() != tNameSpace) return mesh;
  pnt copy{varitype(cNameSpace(mesh.rNs()))};
  const cNameSpace& map = mesh.rNs();
  const double det = Imath::M33d(world[0][0], world[0][1], world[0][2], world[1][0], world[1][1], world[1][2],
                                 world[2][0], world[2][1], world[2][2])
                         .determinant();
  if (const NsEntry* vert = map.findEntry("vert"); isTriples(vert, tFloat)) {
    replaceArray(copy.rNs(), "vert", placedPoints(vert->value.rCa(), world));
  }
  if (const NsEntry* norm = map.findEntry("norm"); isTriples(norm, tFloat)) {
    replaceArray(copy.rNs(), "norm", placedNormals(norm->value.rCa(), world, det));
  }
  for (const char* key : {"verti", "normi"}) {
    if (const NsEntry* e = map.findEntry(key); det < 0 && isTriples(e, tInt)) {
      replaceArray(copy.rNs(), key, reversedCorners(e->value.rCa()));
    }
  }
  return copy;
}

}  // namespace

std::size_t countMeshes(const pnt& tree) {
  std::size_t count = 0;
  walkFrames(tree, Nothing{}, kNoStep, [&](const pnt& node, Nothing) {
    if (const pnt meshes = listUnder(node, "meshes")) count += meshes.rNsa().size();
  });
  return count;
}

pnt findMeshNode(const pnt& tree) {
  cNameSpaceArray meshes, materials;
  bool framesHoldMeshes = false;
  walkFrames(tree, M44d(), childWorld, [&](const pnt& node, const M44d& world) {
    if (const pnt list = listUnder(node, "meshes")) {
      framesHoldMeshes = framesHoldMeshes || (!node.sameHolder(tree) && !list.rNsa().empty());
      const bool moved = world != M44d();
      for (const pnt& mesh : list.rNsa()) meshes.push_back(moved ? placedMesh(mesh, world) : mesh);
    }
    if (const pnt list = listUnder(node, "material")) {
      for (const pnt& material : list.rNsa()) materials.push_back(material);
    }
  });
  if (!framesHoldMeshes) {
    if (tree.has("meshes")) return tree;
    const pnt frames = listUnder(tree, "frames");
    if (frames && frames.rNsa().empty()) raiseError("[%s] is empty", "frames");
    raiseError("[%s] not found", "frames");
  }
  pnt root = pnt::make(tNameSpace);
  root.addString("name", "ROOT");
  root.addNsa("meshes", meshes);
  if (!materials.empty()) root.addNsa("material", materials);
  return root;
}
