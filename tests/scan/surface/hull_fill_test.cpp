// The rules that shape the hull's fill: how far the hull stands out of the
// edge surface under it, and the connected parts of a fill.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scan/surface/hull_standoff.h"
#include "scan/surface/surface_parts.h"

namespace quorel {

namespace {

using Imath::V3d;

// A square of hull points on the plane z = height, 0.1 apart, facing down
// (the solid side below, as under a hull's top).
std::vector<SurfacePoint> hullPlane(double height) {
  std::vector<SurfacePoint> points;
  for (int i = 0; i <= 20; ++i)
    for (int j = 0; j <= 20; ++j) points.push_back({V3d(0.1 * i, 0.1 * j, height), V3d(0, 0, -1)});
  return points;
}

const int kEnough = static_cast<int>(kLeastDepthSamples);

// Edge points on the plane z = height over the middle of that square.
std::vector<V3d> edgePlane(double height, int count) {
  std::vector<V3d> points;
  for (int i = 0; i < count; ++i) points.push_back(V3d(0.5 + 0.01 * (i % 100), 0.5 + 0.01 * (i / 100), height));
  return points;
}

struct StandOffCase {
  std::string name;
  std::vector<V3d> edge;
  double expected;
};

class HullStandOff : public testing::TestWithParam<StandOffCase> {};

TEST_P(HullStandOff, IsTheMedianDepthOfTheEdgeSurfaceUnderIt) {
  const StandOffCase& c = GetParam();
  EXPECT_NEAR(hullStandOff(hullPlane(1.0), c.edge, 0.3), c.expected, 1e-9);
}

std::vector<V3d> joined(std::vector<V3d> a, const std::vector<V3d>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HullStandOff,
    testing::Values(StandOffCase{"under", edgePlane(0.8, kEnough), 0.2},
                    // The median: a share of far deeper points does not pull it.
                    StandOffCase{"median", joined(edgePlane(0.8, kEnough), edgePlane(0.75, kEnough / 2)), 0.2},
                    // Beyond the reach, the edge surface says nothing of the hull.
                    StandOffCase{"beyondReach", edgePlane(0.5, kEnough), 0.0},
                    // The hull holds the object: it never moves out to an edge surface above it.
                    StandOffCase{"above", edgePlane(1.1, kEnough), 0.0},
                    // A patch too small to speak for the whole hull.
                    StandOffCase{"tooFew", edgePlane(0.8, kEnough - 1), 0.0}, StandOffCase{"none", {}, 0.0}),
    [](const testing::TestParamInfo<StandOffCase>& info) { return info.param.name; });

TEST(HullStandOff, NoHullMeansNoStandOff) { EXPECT_EQ(hullStandOff({}, edgePlane(0.8, kEnough), 0.3), 0.0); }

struct PartsCase {
  std::string name;
  std::vector<int32_t> triangles;
  int32_t vertices;
  std::vector<int32_t> parts;
};

class SurfaceParts : public testing::TestWithParam<PartsCase> {};

TEST_P(SurfaceParts, JoinTrianglesThatShareAVertex) {
  const PartsCase& c = GetParam();
  EXPECT_EQ(surfaceParts(c.triangles, c.vertices), c.parts);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SurfaceParts,
    testing::Values(PartsCase{"none", {}, 4, {}},
                    PartsCase{"twoApart", {0, 1, 2, 3, 4, 5}, 6, {0, 1}},
                    PartsCase{"sharedEdge", {0, 1, 2, 2, 1, 3}, 4, {0, 0}},
                    // One vertex is enough; the join may come late in the list.
                    PartsCase{"chainJoinedLast", {0, 1, 2, 3, 4, 5, 6, 7, 8, 2, 5, 9}, 10, {0, 0, 1, 0}},
                    PartsCase{"unusedVertices", {5, 6, 7, 0, 1, 2}, 9, {0, 1}}),
    [](const testing::TestParamInfo<PartsCase>& info) { return info.param.name; });

}  // namespace

}  // namespace quorel
