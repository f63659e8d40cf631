#pragma once
// Connected components of a triangle mesh by union-find over its vertices.
//
// Sets get ids 0, 1, 2, ... in creation order; joining links the root with
// the larger id under the one with the smaller, so a component is named by
// the smallest id in it. Triangles sharing a vertex share a component.

#include <algorithm>
#include <cstdint>
#include <vector>

namespace quorel {

struct TriangleComponents {
  int32_t setCount = 0;             // set ids created (0 .. setCount - 1)
  std::vector<int32_t> ofTriangle;  // component (root id) of each triangle
};

// `triangles` holds m triples of indices below n (checked by the caller).
TriangleComponents findTriangleComponents(const int32_t* triangles, int32_t m, int32_t n);

// Component ids in output order: largest `size` first; of two equal sizes
// the larger id first. Only ids whose size passes `keep` are listed.
template <class Keep>
std::vector<int32_t> componentsBySize(const std::vector<int64_t>& size, Keep keep) {
  std::vector<int32_t> ids;
  for (std::size_t id = 0; id < size.size(); ++id) {
    if (keep(size[id])) ids.push_back(static_cast<int32_t>(id));
  }
  std::sort(ids.begin(), ids.end(),
            [&](int32_t a, int32_t b) { return size[a] != size[b] ? size[a] > size[b] : a > b; });
  return ids;
}

}  // namespace quorel
