/*
 * Reads triangles back out of per-vertex links. addLinkEdge stores the edge opposite a vertex
 * unless it is already there in either direction. assembleTriangles rebuilds a triangle from each
 * link edge and marks it at its three corners in scratch links, so a copy found again from another
 * corner or reversed is dropped.
 */
#include "scan/surface/link_mesh.h"

#include <algorithm>

namespace quorel {

int addLinkEdge(EdgeList& link, const Triangle& t, int32_t v) {
  std::pair<int32_t, int32_t> edge;
  if (v == t[0]) {
    edge = {t[1], t[2]};
  } else if (v == t[1]) {
    edge = {t[2], t[0]};
  } else if (v == t[2]) {
    edge = {t[0], t[1]};
  } else {
    return 1;
  }
  const bool present = std::any_of(link.begin(), link.end(), [&](const auto& e) {
    return e == edge || (e.first == edge.second && e.second == edge.first);
  });
  if (present) return 0;
  link.push_back(edge);
  return 1;
}

void assembleTriangles(const LinkMesh& mesh, std::vector<Triangle>& triangles) {
  triangles.clear();
  std::vector<EdgeList> seen(mesh.links.size());
  for (std::size_t v = 0; v < mesh.links.size(); ++v) {
    for (const auto& [e1, e2] : mesh.links[v]) {
      const Triangle t{static_cast<int32_t>(v), e1, e2};
      // All three calls are made, so the triangle is marked at every corner.
      const int added = addLinkEdge(seen[v], t, t[0]) | addLinkEdge(seen[static_cast<std::size_t>(e1)], t, t[1]) |
                        addLinkEdge(seen[static_cast<std::size_t>(e2)], t, t[2]);
      // Kept when any corner had not yet seen it; a copy met later finds it at all three corners
      // and adds 0.
      if (added != 0) triangles.push_back(t);
    }
  }
}

}  // namespace quorel
