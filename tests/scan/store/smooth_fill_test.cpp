// The sphere that continues an edge surface over a hole: it comes back from
// the points and inward normals of an analytic rim, and none is offered
// where no sphere continues the rim.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "quorel/numbers.h"
#include "scan/store/smooth_fill.h"

namespace quorel {

namespace {

using Imath::V3d;

const V3d kCentre(3.2, 3.1, 2.0);
constexpr double kRadius = 2.0;
constexpr double kTolerance = 0.05;
constexpr double kLargestRadius = 6.5;

// Points of a sphere between two latitudes (radians) with their inward
// normals; `bump` moves every other ring out by that much.
std::vector<SurfacePoint> sphereRim(const V3d& centre, double radius, double lowest, double highest,
                                    double bump = 0) {
  std::vector<SurfacePoint> points;
  constexpr int kRings = 12, kAround = 60;
  for (int ring = 0; ring < kRings; ++ring) {
    const double latitude = lowest + (highest - lowest) * ring / (kRings - 1);
    for (int a = 0; a < kAround; ++a) {
      const double azimuth = 2 * kPi * a / kAround;
      const V3d out(std::cos(latitude) * std::cos(azimuth), std::cos(latitude) * std::sin(azimuth),
                    std::sin(latitude));
      points.push_back({centre + out * (radius + (ring % 2) * bump), -out});
    }
  }
  return points;
}

std::vector<SurfacePoint> joined(std::vector<SurfacePoint> a, const std::vector<SurfacePoint>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::vector<SurfacePoint> firstOf(std::vector<SurfacePoint> points, std::size_t count) {
  points.resize(count);
  return points;
}

std::vector<SurfacePoint> flatSquare() {
  std::vector<SurfacePoint> points;
  for (int i = 0; i < 20; ++i)
    for (int j = 0; j < 20; ++j) points.push_back({V3d(0.1 * i, 0.1 * j, 1.0), V3d(0, 0, -1)});
  return points;
}

struct FoundCase {
  std::string name;
  std::vector<SurfacePoint> rim;
};

class SphereFound : public testing::TestWithParam<FoundCase> {};

TEST_P(SphereFound, FromTheRimAlone) {
  const std::optional<FittedSphere> sphere = fitSphere(GetParam().rim, kTolerance, kLargestRadius);
  ASSERT_TRUE(sphere);
  EXPECT_LT((sphere->centre - kCentre).length(), 1e-3);
  EXPECT_NEAR(sphere->radius, kRadius, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(
    Rims, SphereFound,
    testing::Values(
        // A band round a cap's hole: a narrow band alone fixes the sphere.
        FoundCase{"bandUnderACap", sphereRim(kCentre, kRadius, radians(20), radians(50))},
        FoundCase{"bandOverABottom", sphereRim(kCentre, kRadius, radians(-35), radians(10))},
        // Normals that lean off the true ones move the start, not the end.
        FoundCase{"leaningNormals",
                  [] {
                    std::vector<SurfacePoint> rim = sphereRim(kCentre, kRadius, radians(20), radians(50));
                    for (std::size_t i = 0; i < rim.size(); ++i)
                      rim[i].inward = (rim[i].inward + V3d(0.1, (i % 3) * 0.05, -0.1)).normalized();
                    return rim;
                  }()},
        // A stray patch of page beside the rim weighs nothing.
        FoundCase{"strayPage", joined(sphereRim(kCentre, kRadius, radians(-30), radians(50)),
                                      firstOf(flatSquare(), 100))}),
    [](const testing::TestParamInfo<FoundCase>& info) { return info.param.name; });

class SphereRefused : public testing::TestWithParam<FoundCase> {};

TEST_P(SphereRefused, WhereNoSphereContinuesTheRim) {
  EXPECT_FALSE(fitSphere(GetParam().rim, kTolerance, kLargestRadius));
}

INSTANTIATE_TEST_SUITE_P(
    Rims, SphereRefused,
    testing::Values(
        // A flat face: every normal alike, no centre.
        FoundCase{"flat", flatSquare()},
        FoundCase{"tooFew", firstOf(sphereRim(kCentre, kRadius, radians(20), radians(50)), kLeastRimPoints - 1)},
        // Rings four tolerances apart: no sphere lies near them all.
        FoundCase{"rough", sphereRim(kCentre, kRadius, radians(-30), radians(50), 4 * kTolerance)},
        // A body and a neck of two different spheres, as round a vase's shoulder.
        FoundCase{"twoSpheres", joined(sphereRim(kCentre, kRadius, radians(-30), radians(10)),
                                       sphereRim(kCentre + V3d(0, 0, 1.5), 0.6, radians(-10), radians(30)))},
        // Larger than the cube: a face all but flat.
        FoundCase{"tooLarge", sphereRim(kCentre, 10 * kLargestRadius, radians(20), radians(50))},
        FoundCase{"none", {}}),
    [](const testing::TestParamInfo<FoundCase>& info) { return info.param.name; });

}  // namespace

}  // namespace quorel
