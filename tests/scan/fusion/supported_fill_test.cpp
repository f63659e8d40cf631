// The fused surface joined to edges alone: a ball whose hull stands loose
// over its top (the cone the cameras' tangents touch it along), its sides
// seen by the edges, its top printed or plain. The hull is the poorest
// there is (nothing carved, the whole cube), so only the evidence inside
// it can place a surface.

#include <gtest/gtest.h>

#include <Imath/ImathVec.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <ostream>
#include <string>
#include <vector>

#include "quorel/numbers.h"
#include "scan/carve/carved_hull.h"
#include "scan/fusion/fused_surfacing.h"
#include "scan/fusion/fused_volume.h"
#include "scan/fusion/harmonic_fill.h"
#include "scan/fusion/hull_bound.h"

namespace quorel {

namespace {

using V3 = Imath::V3d;

constexpr int32_t kSide = 48;
constexpr double kRadius = 14;
const V3 kCentre(24.3, 23.8, 20.2);
// The edges see the ball's sides up to this latitude, degrees.
constexpr double kEdgesUpTo = 40;
// Within this many hull voxels the surface counts as covered and a
// triangle as near: the bench's 3 voxels of a 256-side volume.
constexpr double kNear = 1.5;

double latitude(const V3& p) { return std::asin((p.z - kCentre.z) / (p - kCentre).length()) * 180 / kPi; }

bool inHull(const V3& p) {
  const double r = std::hypot(p.x - kCentre.x, p.y - kCentre.y);
  const double up = p.z - kCentre.z;
  const bool cap = up >= kRadius / std::sqrt(2.0) && r + up <= kRadius * std::sqrt(2.0);
  return (p - kCentre).length() <= kRadius || cap;
}

V3 onBall(double latDegrees, double lonDegrees) {
  const double lat = latDegrees * kPi / 180, lon = lonDegrees * kPi / 180;
  return kCentre + kRadius * V3(std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat));
}

// The edges' surface: the ball's band of latitudes -kEdgesUpTo .. kEdgesUpTo,
// 10 degrees a step, in mesh coordinates (one hull voxel a unit).
TriangleMesh edgeBand() {
  TriangleMesh mesh;
  for (double lat = -kEdgesUpTo; lat < kEdgesUpTo; lat += 10)
    for (double lon = 0; lon < 360; lon += 10)
      for (const V3& p : {onBall(lat, lon), onBall(lat, lon + 10), onBall(lat + 10, lon + 10), onBall(lat, lon),
                          onBall(lat + 10, lon + 10), onBall(lat + 10, lon)})
        mesh.vertices.emplace_back(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z));
  mesh.triangles.resize(mesh.vertices.size() / 3);
  std::iota(flatCorners(mesh.triangles).begin(), flatCorners(mesh.triangles).end(), 0);
  return mesh;
}

struct Top {
  std::string name;
  double printedAbove;  // latitude above which the ball is printed (an edge shell), > 90: plain
};

void PrintTo(const Top& top, std::ostream* out) { *out << top.name; }

class SupportedFill : public testing::TestWithParam<Top> {
 protected:
  // The edge band joined with the fused surface where the peaks support it,
  // as the mesh pass joins them.
  static TriangleMesh join(const Top& top, TriangleMesh edges) {
    Grid<float> solid(kSide, 0.0f), sums(kSide, 0.0f);
    for (int32_t k = 0; k < kSide; ++k)
      for (int32_t j = 0; j < kSide; ++j)
        for (int32_t i = 0; i < kSide; ++i) {
          const V3 p(i + 0.5, j + 0.5, k + 0.5);
          if (inHull(p)) solid.at(i, j, k) = 1.0f;
          const double d = (p - kCentre).length() - kRadius;
          if (latitude(p) > top.printedAbove && std::fabs(d) < 1.5)
            sums.at(i, j, k) = static_cast<float>(400 * (1 - std::fabs(d) / 1.5));
        }
    const Grid<float> depth = hullDepth(solid);
    Grid<uint8_t> held(kSide, 0), peaks(kSide, 0);
    for (int32_t k = 0; k < kSide; ++k)
      for (int32_t j = 0; j < kSide; ++j)
        for (int32_t i = 0; i < kSide; ++i) {
          const V3 p(i + 0.5, j + 0.5, k + 0.5);
          if (onHullSurface(depth, i, j, k) && (p - kCentre).length() <= kRadius + 0.5 && latitude(p) < 45)
            held.at(i, j, k) = 1;
        }
    const Grid<float> fixed = surfaceDepths(depth, sums, 200.0f, held, &peaks);
    HarmonicFill fill(fillRegion(solid, peaks), fixed);
    while (fill.iterate(kFillIterationsPerStep) && fill.iterations() < kMostFillIterations) {
    }
    TriangleMesh fused = fusedMesh(fusedField(depth, fill.values()), V3(1, 1, 1));
    dilate(peaks, kSupportReach);
    CubePlacement cube;
    cube.sizeX = cube.sizeY = cube.sizeZ = kSide;
    const CarvedHull hull(cube, kSide, PageEvidence::Pattern);
    HullBounding bounding(edges, hull, std::move(fused), peaks);
    while (bounding.step()) {
    }
    return edges;
  }

};

// The edges' triangles all stay, first and unchanged, so the join covers
// at least what edges alone cover; what it adds lies on the ball, never on
// the loose cap; and a printed top is covered.
TEST_P(SupportedFill, AddsOnlyWhatEvidenceHoldsNearTheObject) {
  const Top& top = GetParam();
  const TriangleMesh alone = edgeBand();
  const TriangleMesh joined = join(top, edgeBand());
  ASSERT_GE(joined.triangles.size(), alone.triangles.size());
  for (std::size_t t = 0; t < alone.triangles.size(); ++t)
    for (int c = 0; c < 3; ++c)
      ASSERT_EQ((joined.vertices[joined.triangles[t][c]] - alone.vertices[alone.triangles[t][c]]).length(), 0.0f);

  std::vector<V3> added;
  for (std::size_t t = alone.triangles.size(); t < joined.triangles.size(); ++t)
    for (const int32_t c : joined.triangles[t]) added.push_back(V3(joined.vertices[c]));
  for (const V3& p : added) EXPECT_LE(std::fabs((p - kCentre).length() - kRadius), kNear) << "a corner at latitude " << latitude(p);
  if (top.printedAbove > 90) {
    EXPECT_TRUE(added.empty()) << "a plain top under a loose hull keeps edges alone";
    return;
  }
  // The printed top, sampled 5 degrees a step, clear of the print's border.
  int samples = 0, covered = 0;
  for (double lat = top.printedAbove + 5; lat < 90; lat += 5)
    for (double lon = 0; lon < 360; lon += 15) {
      const V3 p = onBall(lat, lon);
      ++samples;
      for (const V3& q : added)
        if ((q - p).length() <= kNear) {
          ++covered;
          break;
        }
    }
  EXPECT_GE(covered, 0.9 * samples);
}

INSTANTIATE_TEST_SUITE_P(Tops, SupportedFill, testing::Values(Top{"plain", 100}, Top{"printed", 60}),
                         [](const testing::TestParamInfo<Top>& info) { return info.param.name; });

}  // namespace

}  // namespace quorel
