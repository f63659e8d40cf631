#include "mesh/weld.h"

#include <cstring>
#include <string_view>
#include <vector>

#include "quorel/error.h"
#include "mesh/mesh_tree.h"
#include "quorel/diag.h"
#include "mesh/vertex_map.h"

namespace {

constexpr const char* kPerVertexKeys[] = {"norm", "textc"};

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

void replace(cNameSpace& mesh, const char* key, cArray&& value) {
  pnt holder{varitype(std::move(value))};
  mesh.erase(key);
  mesh.insert(key, tArray, std::move(holder));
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
  std::vector<std::pair<const char*, cArray>> followers;
  for (const char* key : kPerVertexKeys) {
    const NsEntry* e = mesh.findEntry(key);
    if (e == nullptr || e->value.type() != tArray || e->value.rCa().ny != n || e->value.rCa().nz != 1) continue;
    const cArray& old = e->value.rCa();
    cArray moved(old.type, old.nx, u, 1);
    for (int32_t v = 0; v < n; ++v) {
      if (first[v] == v) copyItem(old, v, moved, renumbered[v]);
    }
    followers.emplace_back(key, std::move(moved));
  }
  traceCount(2, " 2");

  for (int64_t c = 0; c < corners; ++c) index[c] = renumbered[index[c]];
  replace(mesh, "vert", std::move(newVert));
  for (auto& [key, array] : followers) {
    // "normi" indexed the old normals: with one normal per welded vertex,
    // the normals follow "verti" and a stale "normi" would no longer load.
    if (std::string_view(key) == "norm") mesh.erase("normi");
    replace(mesh, key, std::move(array));
  }
}
