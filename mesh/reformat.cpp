/*
 * Copies meshes of a model into self-contained compact meshes and welds the large ones.
 * compactMeshes walks the meshes under the shared-vertex rule and keeps the marked ones. It turns
 * each kept mesh's corners and the vertices in force into a new map. reformatModel then welds
 * meshes above kReduceAboveVertices, attaches the list to dst and, with all, makes src share dst.
 */
#include "mesh/reformat.h"

#include <vector>

#include "quorel/error.h"
#include "mesh/compact.h"
#include "mesh/mesh_tree.h"
#include "quorel/progress.h"
#include "mesh/weld.h"
#include "quorel/scope_timer.h"

namespace quorel {

namespace {

// valueOr gives 0 when "disablePaint" is absent, so meshes are unmarked by default.
bool isMarked(const pnt& mesh) { return mesh.valueOr("disablePaint", 0) == 1; }

}  // namespace

cNameSpaceArray compactMeshes(const pnt& src, bool all) {
  cNameSpaceArray meshes;
  forEachMesh(src, [&](const pnt& mesh, const cArray* vertices) {
    if (!all && !isMarked(mesh)) return;
    const cArray& verti = shapedArray(mesh, "verti", tInt, 3);
    if (vertices == nullptr) raiseError("[vert] not found");
    checkIndices(verti, vertices->ny);
    const int32_t* t = verti.as<int32_t>();
    const std::vector<int32_t> corners(t, t + verti.count());
    meshes.push_back(compactMeshMap(compactCorners(corners, *vertices)));
  });
  return meshes;
}

void reformatModel(pnt& src, pnt& dst, bool all) {
  progressTitle("Reformat Mesh");
  if (dst.has("meshes")) raiseError("[%s] already found", "meshes");

  cNameSpaceArray meshes = compactMeshes(src, all);

  progressTitle("Reduce Mesh");
  for (std::size_t i = 0; i < meshes.size(); ++i) {
    progressValue(static_cast<float>(i) / static_cast<float>(meshes.size()));
    // Example: a mesh of 3000 vertices is skipped, one of 3001 is welded.
    if (meshes[i].child("vert").rCa().ny <= kReduceAboveVertices) continue;
    ScopeTimer timer("remove_duplicated_vert");
    remove_duplicated_vert(meshes[i].rNs());
  }

  dst.addNsa("meshes", meshes);
  if (all) {
    progressTitle("Clear Root Mesh");
    // src's map is emptied before src is pointed at dst.
    src.rNs().clear();
    src = dst;
  }
}

void reformatSelected(pnt& src, pnt& dst) { reformatModel(src, dst, false); }

}  // namespace quorel
