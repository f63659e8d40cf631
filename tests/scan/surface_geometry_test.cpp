#include "scan/surface/surface_geometry.h"

#include <gtest/gtest.h>

#include <vector>

namespace quorel {

TEST(SurfaceGeometryTest, TriangleNormalFollowsTheCornerOrderAndTheMeshNormalisation) {
  const struct {
    Imath::V3f a, b, c, normal;
  } cases[] = {
      {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, -1}},             // the other order turns it over
      {{5, 5, 5}, {5, 5, 9}, {5, 8, 5}, {-1, 0, 0}},             // not at the origin, not unit sides
      {{0, 0, 0}, {1e-3f, 0, 0}, {0, 1e-3f, 0}, {0, 0, 1e-3f}},  // tiny: scaled by 1000, not to unit length
      {{1, 2, 3}, {2, 4, 6}, {3, 6, 9}, {0, 0, 0}},              // a line: no normal
  };
  for (const auto& c : cases) {
    const Imath::V3f n = triangleNormal(c.a, c.b, c.c);
    EXPECT_NEAR(n.x, c.normal.x, 1e-6);
    EXPECT_NEAR(n.y, c.normal.y, 1e-6);
    EXPECT_NEAR(n.z, c.normal.z, 1e-6);
  }
}

TEST(SurfaceGeometryTest, EdgesAndDistances) {
  const std::vector<Imath::V3f> points{{9, 9, 9}, {0, 0, 0}, {3, 0, 0}, {3, 4, 0}};
  EXPECT_FLOAT_EQ(shortestEdge(points, {1, 2, 3}), 3);
  EXPECT_FLOAT_EQ(longestEdge(points, {1, 2, 3}), 5);
  EXPECT_FLOAT_EQ(longestEdge(points, {3, 1, 2}), 5);  // any corner order
  EXPECT_FLOAT_EQ(shortestEdge(points, {2, 2, 3}), 0);
  EXPECT_FLOAT_EQ(squaredDistance({1, 2, 3}, {4, 6, 3}), 25);
  EXPECT_FLOAT_EQ(squaredDistance({-1, -1, -1}, {-1, -1, -1}), 0);
}

}  // namespace quorel
