#include "scan/surface/link_mesh.h"

#include <gtest/gtest.h>

namespace quorel {

using Imath::V3f;
using quorel::Triangle;

TEST(LinkMesh, AddLinkEdgeRecordsTheOppositeEdgeOnce) {
  struct Case {
    EdgeList before;
    Triangle triangle;
    int32_t vertex;
    int result;
    EdgeList after;
  };
  const Case cases[] = {
      {{}, {4, 5, 6}, 4, 1, {{5, 6}}},
      {{}, {4, 5, 6}, 5, 1, {{6, 4}}},
      {{}, {4, 5, 6}, 6, 1, {{4, 5}}},
      {{{1, 2}}, {4, 5, 6}, 7, 1, {{1, 2}}},          // not a corner: unchanged
      {{{5, 6}}, {4, 5, 6}, 4, 0, {{5, 6}}},          // present
      {{{6, 5}}, {4, 5, 6}, 4, 0, {{6, 5}}},          // present reversed
      {{{5, 7}}, {4, 5, 6}, 4, 1, {{5, 7}, {5, 6}}},  // another edge
  };
  for (const Case& c : cases) {
    EdgeList link = c.before;
    EXPECT_EQ(addLinkEdge(link, c.triangle, c.vertex), c.result);
    EXPECT_EQ(link, c.after);
  }
}

TEST(LinkMesh, AssembleEmitsEveryTriangleOnce) {
  LinkMesh mesh(std::vector<V3f>(5));
  // (0, 1, 2) recorded at all three corners, and once more reversed at 2;
  // (1, 3, 4) only at 3; vertex 4's link stays empty.
  const Triangle shared{0, 1, 2};
  for (const int32_t v : shared) addLinkEdge(mesh.links[static_cast<std::size_t>(v)], shared, v);
  mesh.links[2].push_back({1, 0});
  const Triangle single{1, 3, 4};
  addLinkEdge(mesh.links[3], single, 3);

  std::vector<Triangle> triangles{{9, 9, 9}};  // replaced, not appended to
  assembleTriangles(mesh, triangles);
  const std::vector<Triangle> expected{{0, 1, 2}, {3, 4, 1}};
  EXPECT_EQ(triangles, expected);
}

}  // namespace quorel
