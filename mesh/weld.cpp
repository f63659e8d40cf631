#include "mesh/weld.h"

#include <cstring>
#include <string_view>
#include <vector>

#include "quorel/error.h"
#include "mesh/mesh_tree.h"
#include "quorel/diag.h"
#include "mesh/vertex_map.h"

namespace quorel {

namespace {

cArray& checkedArray(cNameSpace& mesh, const char* key, int32_t type) {
  cArray& a = mesh.get(key).rCa();
  if (a.type != type || a.nx != 3 || a.nz != 1) raiseError("[%s] is not a %s array 3 x N", key, typeName(type));
  return a;
}

// Copies item `from` of `source` (nx values) to item `to` of `target`.
void copyItem(const cArray& source, int32_t from, cArray& target, int32_t to) {
  const std::size_t width = static_cast<std::size_t>(source.nx) * elementSize(source.type);
  std::memcpy(static_cast<char*>(target.data()) + width * to, static_cast<const char*>(source.data()) + width * from,
              width);
}

// "normi" when it gives every corner of "verti" a normal of "norm": an
// int32 array of the same shape whose values lie below the normal count.
const int32_t* normalIndices(const cNameSpace& mesh, const cArray& verti, const cArray& norm) {
  const NsEntry* e = mesh.findEntry("normi");
  if (e == nullptr || e->value.type() != tArray) return nullptr;
  const cArray& normi = e->value.rCa();
  if (normi.type != tInt || normi.nx != 3 || normi.ny != verti.ny || normi.nz != 1) return nullptr;
  const int32_t* p = normi.as<int32_t>();
  for (int64_t i = 0; i < normi.count(); ++i) {
    if (p[i] < 0 || p[i] >= norm.ny) return nullptr;
  }
  return p;
}

// A per-vertex array of the welded mesh: new vertex k takes item
// itemOf[c] of `old`, c being the first corner that lands on k.
cArray followingArray(const cArray& old, const int32_t* itemOf, const std::vector<int64_t>& firstCorner) {
  cArray moved(old.type, old.nx, static_cast<int32_t>(firstCorner.size()), 1);
  for (std::size_t k = 0; k < firstCorner.size(); ++k) {
    copyItem(old, itemOf[firstCorner[k]], moved, static_cast<int32_t>(k));
  }
  return moved;
}

}  // namespace

void remove_duplicated_vert(cNameSpace& mesh) {
  const cArray& vert = checkedArray(mesh, "vert", tFloat);
  cArray& verti = checkedArray(mesh, "verti", tInt);
  const int32_t n = vert.ny;
  const int64_t corners = verti.count();
  const float* positions = vert.as<float>();
  int32_t* index = verti.as<int32_t>();
  checkIndices(verti, n);

  // first[v]: the first vertex (in corner order) whose cell v shares; -1 unused.
  std::vector<int32_t> first(static_cast<std::size_t>(n), -1);
  VertexMap map(static_cast<std::size_t>(n));
  for (int64_t c = 0; c < corners; ++c) {
    const int32_t v = index[c];
    if (first[v] >= 0) continue;
    const int32_t earlier = map.insert(positions + 3 * static_cast<std::size_t>(v), v);
    first[v] = earlier < 0 ? v : earlier;
  }
  traceCount(map.size(), " rmap.mapV.size()");

  const std::vector<float> snapped = map.renumber();
  const auto u = static_cast<int32_t>(map.size());
  std::vector<int32_t> renumbered(static_cast<std::size_t>(n), -1);
  for (int32_t v = 0; v < n; ++v) {
    if (first[v] == v) renumbered[v] = map.find(positions + 3 * static_cast<std::size_t>(v));
  }
  for (int32_t v = 0; v < n; ++v) {
    if (first[v] >= 0) renumbered[v] = renumbered[first[v]];
  }
  traceCount(1, " 1");

  // Build every new array before the mesh changes, so a refused allocation
  // leaves it as it was.
  cArray newVert(tFloat, 3, u, 1);
  if (u > 0) std::memcpy(newVert.data(), snapped.data(), sizeof(float) * snapped.size());
  std::vector<int64_t> firstCorner(static_cast<std::size_t>(u), -1);
  for (int64_t c = 0; c < corners; ++c) {
    int64_t& slot = firstCorner[static_cast<std::size_t>(renumbered[index[c]])];
    if (slot < 0) slot = c;
  }
  std::vector<std::pair<const char*, cArray>> followers;
  bool normalsFollow = false;
  for (const char* key : kPerVertexKeys) {
    const NsEntry* e = mesh.findEntry(key);
    if (e == nullptr || e->value.type() != tArray || e->value.rCa().nz != 1) continue;
    const cArray& old = e->value.rCa();
    // A corner's normal is the one "normi" names for it, which need not be
    // the normal of its vertex number.
    const int32_t* normi = std::string_view(key) == "norm" ? normalIndices(mesh, verti, old) : nullptr;
    if (normi == nullptr && old.ny != n) continue;
    followers.emplace_back(key, followingArray(old, normi != nullptr ? normi : index, firstCorner));
    normalsFollow = normalsFollow || std::string_view(key) == "norm";
  }
  traceCount(2, " 2");

  for (int64_t c = 0; c < corners; ++c) index[c] = renumbered[index[c]];
  replaceArray(mesh, "vert", std::move(newVert));
  // With one normal per welded vertex the normals follow "verti"; "normi"
  // indexed the old ones and would no longer load.
  if (normalsFollow) mesh.erase("normi");
  for (auto& [key, array] : followers) replaceArray(mesh, key, std::move(array));
}

}  // namespace quorel
