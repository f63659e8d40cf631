#include "scan/fusion/fused_volume.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <ostream>
#include <string>

#include "quorel/numbers.h"
#include "scan/fusion/harmonic_fill.h"

namespace quorel {

namespace {

// A ball of radius kRadius voxels over the page, as a hull from cameras 45
// degrees above it sees it: the ball itself up to latitude 45 degrees,
// which the silhouettes hold, and over that the cone they touch it along,
// which stands up to 0.41 radii clear of its top.
constexpr int32_t kSide = 48;
constexpr double kRadius = 14;
const std::array<double, 3> kCentre{24.3, 23.8, 20.2};

double distanceFromCentre(double x, double y, double z) {
  return std::sqrt((x - kCentre[0]) * (x - kCentre[0]) + (y - kCentre[1]) * (y - kCentre[1]) +
                   (z - kCentre[2]) * (z - kCentre[2]));
}

bool inHull(double x, double y, double z) {
  const double r = std::hypot(x - kCentre[0], y - kCentre[1]);
  const double up = z - kCentre[2];
  const bool cap = up >= kRadius / std::sqrt(2.0) && r + up <= kRadius * std::sqrt(2.0);
  return distanceFromCentre(x, y, z) <= kRadius || cap;
}

// The latitude of a voxel centre seen from the ball's centre, degrees.
double latitude(double x, double y, double z) {
  return std::asin((z - kCentre[2]) / distanceFromCentre(x, y, z)) * 180 / kPi;
}

struct Paint {
  std::string name;
  double printedAbove;  // latitude above which the ball carries a print (edges), > 90: none
  bool innerStreak;     // edge sums inside the ball, under the print
};

void PrintTo(const Paint& paint, std::ostream* out) { *out << paint.name; }

class FusedBall : public testing::TestWithParam<Paint> {
 protected:
  // The field's zero level along the ray from the ball's centre at
  // `degrees` latitude (trilinear between voxel centres), in voxels from it.
  static double surfaceAlong(const Grid<float>& field, double degrees) {
    const double c = std::cos(degrees * kPi / 180), s = std::sin(degrees * kPi / 180);
    for (double t = 0; t < kSide; t += 0.02) {
      if (sample(field, kCentre[0] + t * c, kCentre[1], kCentre[2] + t * s) <= 0) return t;
    }
    return kSide;
  }

  static float sample(const Grid<float>& field, double x, double y, double z) {
    const std::array<double, 3> p{x - 0.5, y - 0.5, z - 0.5};
    std::array<int32_t, 3> base{};
    std::array<double, 3> f{};
    for (std::size_t a = 0; a < 3; ++a) {
      base[a] = static_cast<int32_t>(std::floor(p[a]));
      f[a] = p[a] - base[a];
    }
    double sum = 0;
    for (int corner = 0; corner < 8; ++corner) {
      double w = 1;
      std::array<int32_t, 3> v{};
      for (std::size_t a = 0; a < 3; ++a) {
        const int bit = (corner >> a) & 1;
        v[a] = base[a] + bit;
        w *= bit ? f[a] : 1 - f[a];
      }
      sum += w * (field.inside(v[0], v[1], v[2]) ? field.at(v[0], v[1], v[2]) : kCarvedDepth);
    }
    return static_cast<float>(sum);
  }

  static Grid<float> fuse(const Paint& paint) {
    Grid<float> solid(kSide, 0.0f), edges(kSide, 0.0f);
    for (int32_t k = 0; k < kSide; ++k)
      for (int32_t j = 0; j < kSide; ++j)
        for (int32_t i = 0; i < kSide; ++i) {
          const double x = i + 0.5, y = j + 0.5, z = k + 0.5;
          if (inHull(x, y, z)) solid.at(i, j, k) = 1.0f;
          const double d = distanceFromCentre(x, y, z);
          if (latitude(x, y, z) <= paint.printedAbove) continue;
          // A shell peaking on the surface, above the threshold within
          // 0.75 voxels of it; a weaker streak at half the radius under
          // the middle of the print.
          if (std::fabs(d - kRadius) < 1.5) edges.at(i, j, k) = static_cast<float>(400 * (1 - std::fabs(d - kRadius) / 1.5));
          if (paint.innerStreak && std::fabs(d - kRadius / 2) < 1.0 && latitude(x, y, z) > paint.printedAbove + 10)
            edges.at(i, j, k) = 300.0f;
        }
    const Grid<float> depth = hullDepth(solid);
    Grid<uint8_t> held(kSide, 0);
    for (int32_t k = 0; k < kSide; ++k)
      for (int32_t j = 0; j < kSide; ++j)
        for (int32_t i = 0; i < kSide; ++i)
          if (onHullSurface(depth, i, j, k) && distanceFromCentre(i + 0.5, j + 0.5, k + 0.5) <= kRadius + 0.5 &&
              latitude(i + 0.5, j + 0.5, k + 0.5) < 45)
            held.at(i, j, k) = 1;
    HarmonicFill fill(solid, surfaceDepths(depth, edges, 200.0f, held));
    while (fill.iterate(50)) EXPECT_LT(fill.iterations(), 5000);
    return fusedField(depth, fill.values());
  }
};

// Where evidence holds the surface (a silhouette, or the print's edges) the
// fused surface lies on the ball within a voxel; where none does, it never
// stands outside the hull nor cuts into the ball by more than a voxel; and a
// ball without print keeps its hull, which nothing contradicts.
TEST_P(FusedBall, SurfaceFollowsTheEvidenceWithinTheHull) {
  const Paint& paint = GetParam();
  const Grid<float> field = fuse(paint);
  const double hullTop = kRadius * std::sqrt(2.0);
  for (double degrees = -30; degrees <= 90; degrees += 10) {
    SCOPED_TRACE(testing::Message() << paint.name << " at latitude " << degrees);
    const double found = surfaceAlong(field, degrees);
    const double toHull = degrees < 45 ? kRadius : hullTop / (std::cos(degrees * kPi / 180) + std::sin(degrees * kPi / 180));
    EXPECT_LE(found, toHull + 1.0);
    EXPECT_GE(found, kRadius - 1.0);
    if (degrees < 40 || degrees > paint.printedAbove) {
      EXPECT_NEAR(found, kRadius, 1.0);
    }
    if (paint.printedAbove > 90 && degrees >= 50) {
      EXPECT_NEAR(found, toHull, 1.0);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Paints, FusedBall,
                         testing::Values(Paint{"plain", 100, false}, Paint{"printedCap", 60, false},
                                         Paint{"printedCapOverAStreak", 60, true}),
                         [](const testing::TestParamInfo<Paint>& info) { return info.param.name; });

// A flat printed top at height `h` under a hull whose top stands loose at
// kSlabTop: the edge shell's peak fixes the surface's depth between voxel
// centres, within a quarter voxel of the true top, at every voxel that is
// a peak (half a voxel off when it snapped to a centre).
class PrintedTop : public testing::TestWithParam<double> {};

TEST_P(PrintedTop, PeakDepthLiesBetweenVoxelCentres) {
  constexpr int32_t kSlabTop = 30;
  const double h = GetParam();
  Grid<float> solid(kSide, 0.0f), edges(kSide, 0.0f);
  for (int32_t k = 0; k < kSlabTop; ++k)
    for (int32_t j = 8; j < 40; ++j)
      for (int32_t i = 8; i < 40; ++i) {
        solid.at(i, j, k) = 1.0f;
        const double d = std::fabs(k + 0.5 - h);
        if (d < 1.5) edges.at(i, j, k) = static_cast<float>(400 * (1 - d / 1.5));
      }
  const Grid<float> depth = hullDepth(solid);
  Grid<uint8_t> peaks(kSide, 0);
  const Grid<float> fixed = surfaceDepths(depth, edges, 200.0f, Grid<uint8_t>(kSide, 0), &peaks);
  int32_t found = 0;
  for (int32_t k = 0; k < kSlabTop; ++k) {
    if (peaks.at(24, 24, k) == 0) continue;
    ++found;
    EXPECT_NEAR(fixed.at(24, 24, k), kSlabTop - h, 0.25) << "the peak at voxel " << k;
  }
  EXPECT_GE(found, 1);
}

INSTANTIATE_TEST_SUITE_P(Heights, PrintedTop, testing::Values(20.0, 20.2, 20.5, 20.8));

}  // namespace

}  // namespace quorel
