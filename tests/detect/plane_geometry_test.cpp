#include "detect/plane_geometry.h"

#include <gtest/gtest.h>

namespace quorel {

using Imath::V2f;
using Imath::V3d;

TEST(PlaneGeometryTest, PointDistance) {
  EXPECT_FLOAT_EQ(pointDistance(V2f(1, 2), V2f(4, 6)), 5);
  EXPECT_FLOAT_EQ(pointDistance(V2f(-3, 0), V2f(-3, 0)), 0);
  EXPECT_FLOAT_EQ(pointDistance(V2f(0, 0), V2f(1e-20f, 0)), 1e-20f);  // tiny offsets do not vanish
}

TEST(PlaneGeometryTest, LineIntersectGivesTheParametersOfTheCrossing) {
  const struct {
    V3d p1, p2, p3, p4;
    double t, u;
  } cases[] = {
      {{0, 0, 0}, {2, 0, 0}, {1, -1, 0}, {1, 1, 0}, 0.5, 0.5},
      {{0, 0, 0}, {1, 1, 0}, {4, 0, 0}, {3, 1, 0}, 2, 2},          // crossing beyond both segments
      {{0, 0, 5}, {2, 0, -7}, {1, -1, 100}, {1, 1, 3}, 0.5, 0.5},  // z plays no part
      {{1, 1, 0}, {1, 3, 0}, {0, 2, 0}, {4, 2, 0}, 0.5, 0.25},
  };
  for (const auto& c : cases) {
    const std::optional<Imath::V2d> tu = lineIntersect2d(c.p1, c.p2, c.p3, c.p4);
    ASSERT_TRUE(tu.has_value());
    EXPECT_DOUBLE_EQ(tu->x, c.t);
    EXPECT_DOUBLE_EQ(tu->y, c.u);
    // Both parameters name the same point.
    const V3d a = c.p1 + (c.p2 - c.p1) * tu->x, b = c.p3 + (c.p4 - c.p3) * tu->y;
    EXPECT_NEAR(a.x, b.x, 1e-12);
    EXPECT_NEAR(a.y, b.y, 1e-12);
  }
}

TEST(PlaneGeometryTest, ParallelOrPointLikeLinesHaveNoCrossing) {
  EXPECT_FALSE(lineIntersect2d({0, 0, 0}, {1, 1, 0}, {0, 1, 0}, {1, 2, 0}));        // parallel
  EXPECT_FALSE(lineIntersect2d({0, 0, 0}, {1, 1, 0}, {2, 2, 0}, {3, 3, 0}));        // one line
  EXPECT_FALSE(lineIntersect2d({0, 0, 0}, {0, 0, 9}, {0, 1, 0}, {1, 0, 0}));        // no length in the plane
  EXPECT_FALSE(lineIntersect2d({0, 0, 0}, {1e-310, 0, 0}, {5, -1, 0}, {5, 1, 0}));  // t overflows
}

}  // namespace quorel
