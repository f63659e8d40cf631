/*
 * Numbers the connected parts of a flat index list by union-find on vertices: each triangle first
 * joins its three vertices into one set, then each triangle takes the number of its first vertex's
 * root, with roots numbered as they are first met.
 */
#include "scan/fusion/surface_parts.h"

#include <cstddef>

#include "scan/surface/disjoint_sets.h"

namespace quorel {

std::vector<int32_t> surfaceParts(const std::vector<int32_t>& triangles, int32_t vertices) {
  DisjointSets sets(static_cast<std::size_t>(vertices));
  for (std::size_t t = 0; t + 2 < triangles.size(); t += 3) {
    sets.join(static_cast<std::size_t>(triangles[t]), static_cast<std::size_t>(triangles[t + 1]));
    sets.join(static_cast<std::size_t>(triangles[t]), static_cast<std::size_t>(triangles[t + 2]));
  }
  std::vector<int32_t> numberOfRoot(static_cast<std::size_t>(vertices), -1);
  std::vector<int32_t> parts;
  int32_t next = 0;
  for (std::size_t t = 0; t + 2 < triangles.size(); t += 3) {
    // After the joins, any vertex of a triangle gives the same root: e.g. (0,1,2), (3,4,5),
    // (2,6,7) give parts 0, 1, 0.
    int32_t& number = numberOfRoot[sets.root(static_cast<std::size_t>(triangles[t]))];
    if (number < 0) number = next++;
    parts.push_back(number);
  }
  return parts;
}

}  // namespace quorel
