/*
 * Builds a self-contained mesh from triangle corners. The distinct indices are sorted, their
 * vertices copied in that order, and each corner renumbered to its rank among them by binary
 * search. compactMeshMap then moves both arrays into a new map.
 */
#include "mesh/compact.h"

#include <algorithm>
#include <cstring>

namespace quorel {

CompactMesh compactCorners(const std::vector<int32_t>& corners, const cArray& vertices) {
  std::vector<int32_t> used(corners);
  std::sort(used.begin(), used.end());
  used.erase(std::unique(used.begin(), used.end()), used.end());

  CompactMesh out;
  out.vert.init(tFloat, 3, static_cast<int32_t>(used.size()), 1);
  float* dst = out.vert.as<float>();
  const float* src = vertices.as<float>();
  for (std::size_t i = 0; i < used.size(); ++i)
    std::memcpy(dst + 3 * i, src + 3 * static_cast<std::size_t>(used[i]), 3 * sizeof(float));

  out.verti.init(tInt, 3, static_cast<int32_t>(corners.size() / 3), 1);
  int32_t* idx = out.verti.as<int32_t>();
  for (std::size_t c = 0; c < corners.size(); ++c) {
    // Every corner is in used, so lower_bound finds it exactly; corners 7, 2, 7 give used {2, 7}
    // and indices 1, 0, 1.
    idx[c] = static_cast<int32_t>(std::lower_bound(used.begin(), used.end(), corners[c]) - used.begin());
  }
  return out;
}

pnt compactMeshMap(CompactMesh&& mesh) {
  pnt map = pnt::make(tNameSpace);
  map.rNs().insert("vert", tArray, pnt(varitype(std::move(mesh.vert))));
  map.rNs().insert("verti", tArray, pnt(varitype(std::move(mesh.verti))));
  return map;
}

}  // namespace quorel
