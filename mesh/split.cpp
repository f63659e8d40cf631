/*
 * Splits mesh 0 of a model into connected triangle components, in two variants. Both start from
 * analyseFirstMesh, which checks mesh 0's own arrays, labels each triangle with a component id and
 * traces the component count. Each component's triangles are then gathered in their original
 * order. xr_split_objects keeps mesh 0's vertices and shares them with new index-only meshes.
 * splitObjectsCompact instead gives every kept component its own vertex array and drops mesh 0.
 */
#include "mesh/split.h"

#include "mesh/compact.h"
#include "mesh/components.h"
#include "mesh/mesh_tree.h"
#include "quorel/diag.h"
#include "quorel/scope_timer.h"

namespace quorel {

namespace {

// Components with this many triangles or fewer leave the model in xr_split_objects.
constexpr int64_t kMaxDroppedTriangles = 3;
// Components with fewer distinct vertices leave the model in splitObjectsCompact.
constexpr int64_t kMinCompactVertices = 4;
// xr_split_objects adds meshes only while the list is shorter than this.
constexpr std::size_t kMaxMeshes = 2000;

// vert and verti point into mesh 0's map; xr_split_objects reads through verti before it erases
// that entry.
struct FirstMesh {
  pnt mesh;
  const cArray* vert;
  cArray* verti;
  TriangleComponents parts;
};

// Mesh 0 with checked arrays and its components; empty mesh when there is none.
FirstMesh analyseFirstMesh(const pnt& root, const char* countLabel) {
  // Value-initialised, so the mesh is empty when there is nothing to split; callers test
  // !first.mesh to return early.
  FirstMesh first{};
  pnt meshes;
  if (!root.find("meshes", meshes) || meshes.rNsa().empty()) return first;
  first.mesh = meshes.rNsa()[0];
  first.vert = &shapedArray(first.mesh, "vert", tFloat, 3);
  first.verti = &shapedArray(first.mesh, "verti", tInt, 3);
  // Indices are checked before the component search, which is given the vertex count.
  checkIndices(*first.verti, first.vert->ny);
  {
    ScopeTimer timer("index count");
    first.parts = findTriangleComponents(first.verti->as<int32_t>(), first.verti->ny, first.vert->ny);
  }
  traceCount(first.parts.setCount, countLabel);
  return first;
}

cArray triangleArray(const std::vector<int32_t>& corners) {
  // corners holds three entries per triangle, so 12 corners give 4 rows.
  cArray a(tInt, 3, static_cast<int32_t>(corners.size() / 3), 1);
  std::copy(corners.begin(), corners.end(), a.as<int32_t>());
  return a;
}

}  // namespace

void xr_split_objects(pnt& root) {
  ScopeTimer timer("xr_split_objects");
  FirstMesh first = analyseFirstMesh(root, " rSize");
  if (!first.mesh) return;

  std::vector<std::vector<int32_t>> buckets(static_cast<std::size_t>(first.parts.setCount));
  {
    ScopeTimer splitTimer("split");
    const int32_t* tri = first.verti->as<int32_t>();
    // ofTriangle holds one component id per triangle; each triangle's three corners are appended
    // to its bucket in triangle order.
    for (std::size_t t = 0; t < first.parts.ofTriangle.size(); ++t) {
      auto& bucket = buckets[first.parts.ofTriangle[t]];
      bucket.insert(bucket.end(), tri + 3 * t, tri + 3 * t + 3);
    }
  }
  std::vector<int64_t> triangles(buckets.size());
  for (std::size_t id = 0; id < buckets.size(); ++id) triangles[id] = static_cast<int64_t>(buckets[id].size() / 3);
  // Only components above 3 triangles enter order; order[0] is the largest and becomes mesh 0's
  // triangles.
  const auto order = componentsBySize(triangles, [](int64_t count) { return count > kMaxDroppedTriangles; });

  ScopeTimer recreate("recreate");
  cNameSpaceArray& list = root.child("meshes").rNsa();
  if (!order.empty()) {
    // Build everything first: the model changes only when nothing can fail.
    pnt largest{varitype(triangleArray(buckets[order[0]]))};
    std::vector<pnt> extra;
    // The limit counts existing meshes plus those built so far: with 1998 meshes, two components
    // are added, then 1998 + 2 ends the loop.
    for (std::size_t i = 1; i < order.size() && list.size() + extra.size() < kMaxMeshes; ++i) {
      pnt component = pnt::make(tNameSpace);
      component.rNs().insert("verti", tArray, pnt(varitype(triangleArray(buckets[order[i]]))));
      extra.push_back(std::move(component));
    }
    first.mesh.rNs().erase("verti");
    first.mesh.rNs().insert("verti", tArray, std::move(largest));
    cNameSpaceArray rebuilt;
    // Extras go straight after mesh 0 so that, by the shared-vertex rule, they index its vertices;
    // the meshes that followed keep their order after them.
    rebuilt.push_back(list[0]);
    for (pnt& component : extra) rebuilt.push_back(std::move(component));
    for (std::size_t i = 1; i < list.size(); ++i) rebuilt.push_back(list[i]);
    list = std::move(rebuilt);
  }
  traceCount(list.size(), " root[\"meshes\"].rNsa().size()");
}

void splitObjectsCompact(pnt& root) {
  ScopeTimer timer("xr_split_objects");
  FirstMesh first = analyseFirstMesh(root, " ciMamnager.size()");
  if (!first.mesh) return;

  std::vector<std::vector<int32_t>> corners(static_cast<std::size_t>(first.parts.setCount));
  {
    ScopeTimer splitTimer("split");
    const int32_t* tri = first.verti->as<int32_t>();
    for (std::size_t t = 0; t < first.parts.ofTriangle.size(); ++t) {
      auto& list = corners[first.parts.ofTriangle[t]];
      list.insert(list.end(), tri + 3 * t, tri + 3 * t + 3);
    }
  }
  std::vector<CompactMesh> compacted;
  std::vector<int64_t> vertexCount(corners.size());
  {
    ScopeTimer finish("finish");
    compacted.reserve(corners.size());
    for (std::size_t id = 0; id < corners.size(); ++id) {
      // Each component gets its own compacted vertex set, and vertexCount holds its distinct
      // vertices; e.g. a lone triangle has 3 and is dropped.
      compacted.push_back(compactCorners(corners[id], *first.vert));
      vertexCount[id] = compacted.back().vert.ny;
    }
  }
  const auto order = componentsBySize(vertexCount, [](int64_t count) { return count >= kMinCompactVertices; });

  cNameSpaceArray& list = root.child("meshes").rNsa();
  cNameSpaceArray rebuilt;
  // Mesh 0 is left out; the remaining meshes keep their order and the kept components follow them.
  for (std::size_t i = 1; i < list.size(); ++i) rebuilt.push_back(list[i]);
  for (int32_t id : order) rebuilt.push_back(compactMeshMap(std::move(compacted[id])));
  list = std::move(rebuilt);
  traceCount(list.size(), " root[\"meshes\"].rNsa().size()");
}

}  // namespace quorel
