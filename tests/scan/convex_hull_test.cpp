/*
 * Checks rHill against an exhaustive hull on random points, then on near-flat sphere patches,
 * lattice cubes, too few points, flat or repeated points and a NaN. Each hull comes from hullOf,
 * and its faces are compared as sorted index triples with bruteForceHull's set. The point helpers
 * centre every cloud on the origin. So orient's sign at the origin says which side of a face is
 * inside, and expectAllPointsInside and the orientation test both rely on it.
 */
#include "scan/surface/convex_hull.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <sstream>

#include "quorel/diag.h"
#include "support/thrown.h"
#include "tests/scan/mesh_checks.h"

namespace quorel {

using Imath::V3f;
using quorel::Triangle;

namespace {
using Face = std::array<int32_t, 3>;

std::vector<Triangle> hullOf(const std::vector<V3f>& points) {
  // Nothing ever reads `quiet`, so whatever the redirect sends into it is thrown away.
  std::ostringstream quiet;
  DiagRedirect redirect(quiet);
  std::vector<Triangle> triangles;
  rHill(points, triangles);
  return triangles;
}

Face sortedFace(const Triangle& t) {
  // Sorting drops winding and starting vertex, so {5, 2, 9} and {9, 5, 2} both become {2, 5, 9},
  // the same ascending form bruteForceHull builds.
  Face f = t;
  std::sort(f.begin(), f.end());
  return f;
}

double orient(const V3f& a, const V3f& b, const V3f& c, const V3f& p) {
  const double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
  const double vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
  const double wx = p.x - a.x, wy = p.y - a.y, wz = p.z - a.z;
  // This is the determinant of (b-a, c-a, p-a), six times the signed volume of the tetrahedron,
  // and zero when p lies in the plane. For a=(0,0,0), b=(1,0,0), c=(0,1,0) and p=(0,0,1), only the
  // last term is left, 1 * (1*1 - 0*0) = 1.
  return wx * (uy * vz - uz * vy) - wy * (ux * vz - uz * vx) + wz * (ux * vy - uy * vx);
}

// Every triple whose plane has all other points on one side: the hull's
// faces for points in general position.
std::set<Face> bruteForceHull(const std::vector<V3f>& p) {
  std::set<Face> faces;
  const int n = static_cast<int>(p.size());
  // With i < j < k, each triple is already ascending, so the set compares directly with the sorted
  // faces.
  for (int i = 0; i < n; ++i) {
    for (int j = i + 1; j < n; ++j) {
      for (int k = j + 1; k < n; ++k) {
        bool above = false;
        bool below = false;
        for (int m = 0; m < n; ++m) {
          if (m == i || m == j || m == k) continue;
          const double s = orient(p[i], p[j], p[k], p[m]);
          above |= s > 0;
          below |= s < 0;
        }
        // A triple is kept unless it has points strictly on both sides. A point with s == 0 counts
        // for neither side, so coplanar points would let extra triples through. The check is
        // quartic: at n = 70 there are 54740 triples, each tested against 67 points.
        if (!(above && below)) faces.insert({i, j, k});
      }
    }
  }
  return faces;
}

// Random points moved so that their centroid, which lies inside their hull,
// is the origin: the faces then all turn to the inside.
std::vector<V3f> randomPoints(unsigned seed, int n, float spread) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> coordinate(-spread, spread);
  std::vector<V3f> points;
  V3f sum(0.0f);
  for (int i = 0; i < n; ++i) {
    points.push_back({coordinate(random), coordinate(random), coordinate(random)});
    sum = sum + points.back();
  }
  // Subtracting the mean puts the centroid at the origin.
  for (V3f& p : points) p = p - sum / static_cast<float>(n);
  return points;
}

// Every point lies on the origin's side of every face, within `slack`.
void expectAllPointsInside(const std::vector<V3f>& points, const std::vector<Triangle>& triangles, double slack) {
  for (const Triangle& t : triangles) {
    const V3f& a = points[static_cast<std::size_t>(t[0])];
    const V3f& b = points[static_cast<std::size_t>(t[1])];
    const V3f& c = points[static_cast<std::size_t>(t[2])];
    // The origin's sign is the inside sign for this face. A point passes when its orient has that
    // sign or is no more than `slack` the other way.
    const double origin = orient(a, b, c, {0, 0, 0});
    for (const V3f& p : points) {
      const double side = orient(a, b, c, p);
      ASSERT_TRUE(side * (origin > 0 ? 1 : -1) >= -slack) << "point outside a face";
    }
  }
}
}  // namespace

TEST(ConvexHull, MatchesBruteForceOnRandomPoints) {
  for (const int n : {4, 5, 9, 17, 40, 70}) {
    for (unsigned seed = 1; seed <= 4; ++seed) {
      // The seed mixes both loops, so n = 17 with seed 2 uses 2017. The sizes run from a lone
      // tetrahedron at 4 points up to 70.
      const std::vector<V3f> points = randomPoints(seed * 1000 + static_cast<unsigned>(n), n, 50.0f);
      const std::vector<Triangle> triangles = hullOf(points);
      std::set<Face> found;
      for (const Triangle& t : triangles) found.insert(sortedFace(t));
      // The set merges repeats, so the counts differ only if rHill gives some face twice.
      EXPECT_EQ(found.size(), triangles.size()) << "a face twice, n " << n;
      EXPECT_EQ(found, bruteForceHull(points)) << "n " << n << " seed " << seed;
      // A closed surface shaped like a sphere has V - E + F = 2.
      EXPECT_EQ(eulerCharacteristic(triangles), 2);
      EXPECT_EQ(closedSurfaceFault(triangles), "");
      expectAllPointsInside(points, triangles, 1e-6);
    }
  }
}

TEST(ConvexHull, FacesLookAtTheOriginSide) {
  // Points around (0, 0, 0): every face's normal (P0 - P1) x (P1 - P2)
  // points towards the origin side of its centroid.
  const std::vector<V3f> points = randomPoints(7, 60, 10.0f);
  for (const Triangle& t : hullOf(points)) {
    const V3f& a = points[static_cast<std::size_t>(t[0])];
    const V3f& b = points[static_cast<std::size_t>(t[1])];
    const V3f& c = points[static_cast<std::size_t>(t[2])];
    // The origin is inside the hull, so the face centroid points outward from it. A dot product of
    // zero or less therefore means (a-b)×(b-c) faces back towards the origin.
    EXPECT_LE(((a + b + c) / 3.0f).dot((a - b).cross(b - c)), 0.0f);
  }
}

TEST(ConvexHull, PointsOnALargeSphereAsTheMesherMakesThem) {
  // The Mesher's kernel: lattice points pushed radially by 1000 voxels.
  std::vector<V3f> points;
  for (int z = -6; z <= 6; z += 2) {
    for (int y = -6; y <= 6; y += 2) {
      for (int x = -6; x <= 6; x += 3) {
        // The +0.3 and +0.1 offsets keep each point off the origin, so r is never zero. The
        // nearest point is (0.3, 0, 0.1), with r about 0.32.
        const V3f p{static_cast<float>(x) + 0.3f, static_cast<float>(y), static_cast<float>(z) + 0.1f};
        const float r = p.length();
        // Each of the 7·7·5 = 245 points moves 1000.01 further out along its ray, to radii from
        // about 1000.3 to 1010.6. The patch is nearly flat, which is why the slack below is 1e-3.
        points.push_back(p * ((r + 1000.01f) / r));
      }
    }
  }
  const std::vector<Triangle> triangles = hullOf(points);
  EXPECT_EQ(closedSurfaceFault(triangles), "");
  EXPECT_EQ(eulerCharacteristic(triangles), 2);
  expectAllPointsInside(points, triangles, 1e-3);
}

TEST(ConvexHull, FewPointsGiveNoTriangle) {
  // Fewer than four points, including none at all, make no solid.
  EXPECT_TRUE(hullOf({{1, 2, 3}}).empty());
  EXPECT_TRUE(hullOf({{1, 2, 3}, {4, 5, 6}}).empty());
  EXPECT_TRUE(hullOf({}).empty());
}

TEST(ConvexHull, LatticeCubesGiveClosedHulls) {
  for (const int k : {2, 3, 5}) {
    std::vector<V3f> cube;
    // For k = 3 the shift is -0.87, giving coordinates -0.87..1.13, so the origin is strictly
    // inside and on no face plane. Each face of the lattice holds k² coplanar points.
    const float shift = -0.5f * static_cast<float>(k - 1) + 0.13f;  // origin inside
    for (int z = 0; z < k; ++z)
      for (int y = 0; y < k; ++y)
        for (int x = 0; x < k; ++x)
          cube.push_back(V3f{static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)} +
                         V3f{shift, shift, shift});
    const std::vector<Triangle> triangles = hullOf(cube);
    EXPECT_EQ(eulerCharacteristic(triangles), 2) << k;
    EXPECT_EQ(closedSurfaceFault(triangles), "") << k;
    expectAllPointsInside(cube, triangles, 1e-4);
  }
}

TEST(ConvexHull, FlatAndRepeatedInputStaysInBounds) {
  // Coplanar, collinear and repeated points have no proper hull; whatever
  // comes out (checked under ASan) indexes the input, or the documented
  // message is raised.
  std::vector<std::vector<V3f>> inputs;
  std::vector<V3f> plane;
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x) plane.push_back({static_cast<float>(x), static_cast<float>(y), 0.0f});
  inputs.push_back(plane);
  // Twenty copies of one point.
  inputs.push_back(std::vector<V3f>(20, V3f{1, 1, 1}));
  std::vector<V3f> line;
  // Twelve points on the line through the origin along (1, 2, 0).
  for (int i = 0; i < 12; ++i) line.push_back({static_cast<float>(i), 2.0f * static_cast<float>(i), 0.0f});
  inputs.push_back(line);
  for (const auto& points : inputs) {
    std::vector<Triangle> triangles;
    const std::string message = thrown([&] { triangles = hullOf(points); });
    // Either rHill raises the degenerate-set message and nothing is assigned, or whatever it
    // returned must index the input.
    if (message != "<nothing thrown>") {
      EXPECT_EQ(message, "rHill: degenerate point set");
      EXPECT_TRUE(triangles.empty());
    }
    for (const Triangle& t : triangles) {
      for (const int32_t i : t) ASSERT_TRUE(i >= 0 && i < static_cast<int32_t>(points.size()));
    }
  }
}

TEST(ConvexHull, NonFinitePointsRaise) {
  std::vector<V3f> points = randomPoints(3, 10, 5.0f);
  // One NaN coordinate among ten otherwise ordinary points.
  points[4].y = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(thrown([&] { hullOf(points); }), "rHill: point is not finite");
}

}  // namespace quorel
