// The connected parts of a fill: triangles that share a vertex are one part.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scan/fusion/surface_parts.h"

namespace quorel {

namespace {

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
