/*
 * Computes per-vertex normals for mesh maps. computeMeshNormals checks a mesh's own "vert" and
 * "verti", sums triangle normals into a fresh 3 x N float array and smooths it twice. It then
 * swaps that array in as "norm" and drops "normi". prepareModelNormals runs this on mesh 0
 * unconditionally, and on later meshes with their own vertices only when their normals are not one
 * triple per vertex, timing the two parts separately.
 */
#include "mesh/mesh_normals.h"

#include "mesh/geometry.h"
#include "mesh/mesh_tree.h"
#include "quorel/scope_timer.h"

namespace quorel {

void computeMeshNormals(const pnt& mesh) {
  const cArray& vert = shapedArray(mesh, "vert", tFloat, 3);
  const cArray& verti = shapedArray(mesh, "verti", tInt, 3);
  // Indices are checked before any array is built, so a bad index raises while the mesh is still
  // untouched.
  checkIndices(verti, vert.ny);
  cArray normals(tFloat, 3, vert.ny, 1);
  accumulateVertexNormals(vert.as<float>(), vert.ny, verti.as<int32_t>(), verti.ny, normals.as<float>());
  for (int pass = 0; pass < 2; ++pass) smoothVertexVectors(vert.ny, verti.as<int32_t>(), verti.ny, normals.as<float>());
  mesh.remove("norm", false);
  mesh.remove("normi", false);  // indexed the replaced normals; these follow "verti"
  mesh.rNs().insert("norm", tArray, pnt(varitype(std::move(normals))));
}

namespace {
bool hasOneNormalPerVertex(const pnt& mesh) {
  pnt norm;
  if (!mesh.find("norm", norm) || norm.type() != tArray) return false;
  const cArray& n = norm.rCa();
  // Normals accompanied by "normi" usually fail the count test here, so such meshes are
  // recomputed.
  return n.type == tFloat && n.nx == 3 && n.nz == 1 && n.ny == mesh.child("vert").rCa().ny;
}
}  // namespace

void prepareModelNormals(const pnt& root) {
  pnt meshes;
  if (!root.find("meshes", meshes) || meshes.rNsa().empty()) return;
  {
    ScopeTimer timer("meshNormals", ScopeTimer::Shown::inStepTrace);
    computeMeshNormals(meshes.rNsa()[0]);
  }
  ScopeTimer timer("meshNormals1", ScopeTimer::Shown::inStepTrace);
  for (std::size_t i = 1; i < meshes.rNsa().size(); ++i) {
    const pnt& mesh = meshes.rNsa()[i];
    // Normals indexed by "normi" (.x files) are not one per vertex, which
    // the view's vertex buffers need.
    if (mesh.has("vert") && !hasOneNormalPerVertex(mesh)) computeMeshNormals(mesh);
  }
}

}  // namespace quorel
