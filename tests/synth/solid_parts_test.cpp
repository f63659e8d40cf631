// The parts synthetic objects are built of: their sample points lie on
// their surface, a ray aimed at a point it sees first meets it there, and
// the union's truth leaves out what lies within another part or on the page.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tools/synth/object_set.h"
#include "tools/synth/object_truth.h"
#include "tools/synth/solid_parts.h"

namespace quorel::synth {
namespace {

struct PartCase {
  std::string name;
  SolidPart part;
};

class SolidPartTest : public testing::TestWithParam<PartCase> {};

TEST_P(SolidPartTest, SamplesLieOnTheSurfaceWhereRaysMeetIt) {
  const SolidPart& part = GetParam().part;
  std::vector<V3d> samples;
  partSurfaceSamples(part, 0.1, samples);
  ASSERT_GT(samples.size(), 50u);
  const V3d eye(20, -15, 25);
  int seen = 0;
  for (const V3d& p : samples) {
    EXPECT_NEAR(signedDistance(part, p), 0.0, 1e-6) << p;
    const auto hit = hitPart(part, eye, p - eye);
    ASSERT_TRUE(hit.has_value()) << p;
    EXPECT_LE(hit->t, 1.0 + 1e-6);  // nothing lies beyond the point on its ray
    if (hit->t > 1.0 - 1e-6) {
      ++seen;
      // The normal points out: a step along it leaves the part.
      EXPECT_GT(signedDistance(part, p + hit->normal * 1e-3), 0.0) << p;
    }
  }
  EXPECT_GT(seen, static_cast<int>(samples.size() / 5));
}

const Profile& cone() {
  static const Profile profile({{0, 0}, {1.0, 0}, {0, 2.0}});
  return profile;
}

INSTANTIATE_TEST_SUITE_P(
    Parts, SolidPartTest,
    testing::Values(PartCase{"sphere", {SolidKind::Sphere, V3d(1, 2, 3), V3d(0.0), 1.5}},
                    PartCase{"box", {SolidKind::Box, V3d(0, 0, 0), V3d(2, 1, 3)}},
                    PartCase{"cylinder", {SolidKind::Cylinder, V3d(0, 0, 0), V3d(0.5, 0.2, 2), 0.7}},
                    PartCase{"capsule", {SolidKind::Capsule, V3d(0, 0, 1), V3d(2, 1, 1.5), 0.4}},
                    PartCase{"torus", {SolidKind::Torus, V3d(0, 0, 1), V3d(0.0), 1.2, 0.3, V3d(0, 1, 0)}},
                    PartCase{"revolved", {SolidKind::Revolved, V3d(1, 1, 0), V3d(0.0), 1.0, 0.0, V3d(0, 0, 1), &cone()}}),
    [](const testing::TestParamInfo<PartCase>& info) { return info.param.name; });

TEST(ObjectTruth, UnionLeavesOutCoveredSurfaceAndThePage) {
  ObjectShape shape;
  shape.kind = ObjectKind::Parts;
  shape.parts = {{SolidKind::Box, V3d(0, 0, 0), V3d(2, 2, 2)}, {SolidKind::Sphere, V3d(2, 1, 1), V3d(0.0), 0.5}};
  for (const V3d& p : objectSurfaceSamples(shape, 0.05)) {
    EXPECT_GT(p.z, 0.0) << p;  // the box's base lies on the page
    EXPECT_NEAR(distanceToObject(shape, p), 0.0, 1e-6) << p;
    EXPECT_FALSE(p.x < 2.0 - 1e-9 && (p - V3d(2, 1, 1)).length() < 0.5 - 1e-9) << p;  // within the box
  }
  EXPECT_NEAR(distanceToObject(shape, V3d(3, 1, 1)), 0.5, 1e-9);
  EXPECT_NEAR(distanceToObject(shape, V3d(1, 1, 1.5)), 0.5, 1e-9);
}

TEST(ObjectSet, HalvesAreEvenAndNamesUnique) {
  int tuning = 0, report = 0;
  for (const NamedObject& object : objectSet()) {
    validateShape(object.shape);
    (object.half == ObjectHalf::Tuning ? tuning : report) += 1;
    EXPECT_EQ(&namedObject(object.name), &object);
    EXPECT_FALSE(objectSurfaceSamples(object.shape, 0.1).empty()) << object.name;
  }
  EXPECT_EQ(tuning, report);
  EXPECT_ANY_THROW(namedObject("no such object"));
}

}  // namespace
}  // namespace quorel::synth
