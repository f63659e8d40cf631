// The sphere that continues an edge surface over a hole: it comes back from
// the points and inward normals of an analytic rim, and none is offered
// where no sphere continues the rim.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "quorel/numbers.h"
#include "scan/carve/carved_hull.h"
#include "scan/carve/hull_voxels.h"
#include "scan/surface/smooth_fill.h"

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

// Where each point ends in a list of points standing for triangles of
// their own.
std::vector<std::size_t> eachAlone(const std::vector<SurfacePoint>& points) {
  std::vector<std::size_t> ends;
  for (std::size_t i = 1; i <= points.size(); ++i) ends.push_back(i);
  return ends;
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

// A sphere's hull over a hull of 64 voxels a side: its sides, which a
// camera sees edge-on, standing `standOff` out of the true sphere, and its
// cap above 50 degrees standing loose three voxels out (a cone over the
// top). The edge surface round the cap is the sphere shifted down by a voxel
// and a half (as the volume's edges lie in over a sphere's upper half and
// out under it), or, in place of the sphere's, a body and a neck of two
// spheres (a vase's shoulder).
struct PlacedCase {
  std::string name;
  double standOff;  // voxels
  bool twoSpheres;
};

class CapPlacement : public testing::TestWithParam<PlacedCase> {};

TEST_P(CapPlacement, TheHullThatHoldsTheObjectPlacesTheSphereTheEdgesFound) {
  const PlacedCase& c = GetParam();
  const CubePlacement cube;
  const CarvedHull hull(cube, 64);
  const double voxel = cube.sizeX / 64;
  std::vector<SurfacePoint> points;
  std::vector<int32_t> loose;
  constexpr int kRings = 40, kAround = 120;
  const double lowest = radians(-40), highest = radians(85), capFrom = radians(50);
  for (int ring = 0; ring < kRings; ++ring) {
    const double latitude = lowest + (highest - lowest) * ring / (kRings - 1);
    const double out = latitude > capFrom ? 3 * voxel : c.standOff * voxel;
    for (int a = 0; a < kAround; ++a) {
      const double azimuth = 2 * kPi * a / kAround;
      const V3d unit(std::cos(latitude) * std::cos(azimuth), std::cos(latitude) * std::sin(azimuth),
                     std::sin(latitude));
      points.push_back({kCentre + unit * (kRadius + out), -unit});
    }
  }
  for (int ring = 0; ring + 1 < kRings; ++ring) {
    if (lowest + (highest - lowest) * ring / (kRings - 1) <= capFrom) continue;
    for (int a = 0; a < kAround; ++a) {
      const int32_t p = ring * kAround + a, q = ring * kAround + (a + 1) % kAround;
      loose.insert(loose.end(), {p, q, p + kAround, q, q + kAround, p + kAround});
    }
  }
  const V3d shifted = kCentre - V3d(0, 0, 1.5 * voxel);
  const std::vector<SurfacePoint> edge =
      c.twoSpheres ? joined(sphereRim(shifted, kRadius, radians(-30), radians(10)),
                            sphereRim(shifted + V3d(0, 0, 1.5), 0.6 * kRadius, radians(-10), radians(50)))
                   : sphereRim(shifted, kRadius, radians(-30), radians(48));
  Grid<uint8_t> near(64, 0);
  for (const SurfacePoint& p : edge) {
    std::array<int32_t, 3> v{};
    if (hullVoxelOf(hull, p.at, v)) near.at(v[0], v[1], v[2]) = 1;
  }
  dilate(near, 2);
  const Grid<uint8_t> inside(64, 1);
  const SmoothFill fill = smoothLooseFill(loose, {}, points, edge, eachAlone(edge), hull, inside, near, 0.0, c.standOff * voxel);
  if (c.twoSpheres) {
    EXPECT_TRUE(fill.triangles.empty()) << fill.triangles.size() / 3 << " triangles";
    return;
  }
  ASSERT_FALSE(fill.triangles.empty());
  double farthest = 0;
  for (const V3d& p : fill.vertices) farthest = std::max(farthest, std::fabs((p - kCentre).length() - kRadius));
  EXPECT_LT(farthest, 0.1 * voxel);
}

INSTANTIATE_TEST_SUITE_P(Caps, CapPlacement,
                         testing::Values(PlacedCase{"hullOnTheSphere", 0, false},
                                         PlacedCase{"hullStandingOut", 0.5, false},
                                         PlacedCase{"edgesOfTwoSpheres", 0, true}),
                         [](const testing::TestParamInfo<PlacedCase>& info) { return info.param.name; });

// The edge surface under a fill drawn on a sphere goes: what lies inside
// the sphere, or just out of it, where the fill passes over it. The fill
// here covers the voxel over the sphere's top only.
struct UnderCase {
  std::string name;
  V3d at;
  bool under;
};

class UnderFill : public testing::TestWithParam<UnderCase> {};

TEST_P(UnderFill, OnlyWhereTheFillPassesOver) {
  const CubePlacement cube;
  const CarvedHull hull(cube, 64);
  SmoothFill fill;
  fill.spheres.push_back({kCentre, kRadius});
  fill.spheres.push_back({kCentre + V3d(0, 0, 0.05), kRadius});  // drawn elsewhere: it covers no voxel
  fill.capped = Grid<int32_t>(64);
  std::array<int32_t, 3> top{};
  ASSERT_TRUE(hullVoxelOf(hull, kCentre + V3d(0, 0, kRadius), top));
  fill.capped.at(top[0], top[1], top[2]) = 1;
  EXPECT_EQ(underSphereFill(fill, hull, GetParam().at), GetParam().under);
}

const double kVoxel = CubePlacement().sizeX / 64;
INSTANTIATE_TEST_SUITE_P(
    Points, UnderFill,
    testing::Values(UnderCase{"underTheTop", kCentre + V3d(0, 0, kRadius - 10 * kVoxel), true},
                    UnderCase{"justOutOfTheTop", kCentre + V3d(0, 0, kRadius + 0.5 * kVoxel), true},
                    UnderCase{"wellOutOfTheTop", kCentre + V3d(0, 0, kRadius + 2 * kVoxel), false},
                    UnderCase{"underTheSide", kCentre + V3d(kRadius - kVoxel, 0, 0), false},
                    UnderCase{"theCentre", kCentre, false}),
    [](const testing::TestParamInfo<UnderCase>& info) { return info.param.name; });

// A loose strip of hull `width` cells up a wall whose outward normal is
// `normalDegrees` above level (below: the wall faces down), 4 cells along
// y, with the edge surface as lines along y at the heights up the wall of
// `edges`. No frame has carved the hull: a camera sees edge-on only a
// plumb wall, so the hull may hug up to kHugMarginDegrees from plumb.
struct HugCase {
  std::string name;
  double width, normalDegrees;
  std::vector<double> edges;
  bool stays;
};

class HullHug : public testing::TestWithParam<HugCase> {};

TEST_P(HullHug, StaysOnlyAsABandBetweenEdgeSurfacesFacingUp) {
  const HugCase& c = GetParam();
  const CubePlacement cube;
  const CarvedHull hull(cube, 64);
  const double step = cube.sizeX / 64, e = radians(c.normalDegrees);
  const V3d outward(std::cos(e), 0, std::sin(e)), up(-std::sin(e), 0, std::cos(e)), along(0, 1, 0);
  const V3d origin(3.0, 1.0, 1.0);
  std::vector<SurfacePoint> points;
  const int across = static_cast<int>(std::round(c.width / step)), length = 40;
  for (int i = 0; i <= across; ++i)
    for (int j = 0; j <= length; ++j) points.push_back({origin + up * (i * step) + along * (j * step), -outward});
  // Facing inward: (b - a) x (c - a) along -outward.
  std::vector<int32_t> loose;
  for (int i = 0; i < across; ++i)
    for (int j = 0; j < length; ++j) {
      const int32_t a = i * (length + 1) + j, b = a + 1, d = a + length + 1, f = d + 1;
      loose.insert(loose.end(), {a, d, b, b, d, f});
    }
  std::vector<SurfacePoint> edge;
  for (const double height : c.edges)
    for (int j = 0; j <= 4 * length; ++j) edge.push_back({origin + up * height + along * (j * step / 4), -outward});
  const Grid<uint8_t> inside(64, 1), near(64, 0);
  const SmoothFill fill = smoothLooseFill(loose, {}, points, edge, eachAlone(edge), hull, inside, near, 0.0, 0.0);
  if (!c.stays) {
    EXPECT_TRUE(fill.triangles.empty()) << fill.triangles.size() / 3 << " triangles";
    return;
  }
  // The whole strip, where the hull put it, in the hull's order.
  ASSERT_EQ(fill.triangles.size(), loose.size());
  for (std::size_t k = 0; k < loose.size(); ++k)
    EXPECT_LT((fill.vertices[static_cast<std::size_t>(fill.triangles[k])] -
               points[static_cast<std::size_t>(loose[k])].at).length(), 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Strips, HullHug,
                         testing::Values(HugCase{"bandBetweenTwoEdges", 0.5, 5, {-0.1, 0.6}, true},
                                         HugCase{"wideSheetOffOneEdge", 4.0, 5, {-0.1}, false},
                                         HugCase{"bandFacingDown", 0.5, -5, {-0.1, 0.6}, false},
                                         HugCase{"bandTooFarFromPlumb", 0.5, 30, {-0.1, 0.6}, false},
                                         HugCase{"bandWithoutEdges", 0.5, 5, {}, false}),
                         [](const testing::TestParamInfo<HugCase>& info) { return info.param.name; });

}  // namespace

}  // namespace quorel
