// The hull carved through the page from frames of a sphere at their true
// poses: it keeps the whole sphere and little beside it above the sphere's
// middle (space high over the page, seen only against the table, stays);
// the edge surface it bounds loses what lies outside, and its own surface
// fills where the edge surface has nothing near, facing inward.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "quorel/numbers.h"
#include "scan/carve/carved_hull.h"
#include "scan/store_streams.h"
#include "scan/surface/hull_surface.h"
#include "tools/synth/synth_scan.h"

namespace quorel {

namespace {

constexpr int32_t kSide = 64;
constexpr double kRadius = 2.0;
const CubePlacement kCube;  // 6.5 cells about the page centre (5.5, 3)
const double kVoxel = kCube.sizeX / kSide;

// The sphere's centre in mesh coordinates (cells from the cube's corner).
const Imath::V3d kCentre(kCube.sizeX / 2, kCube.sizeY / 2, kRadius);

Imath::V3d voxelCentre(int32_t i, int32_t j, int32_t k) { return Imath::V3d(i + 0.5, j + 0.5, k + 0.5) * kVoxel; }

class CarvedSphere : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    synth::SynthScan job;
    job.scan.frames = 36;
    job.render.supersample = 2;
    job.object.kind = synth::ObjectKind::Sphere;
    job.object.radius = kRadius;
    for (int i = 0; i < job.scan.frames; ++i) {
      frames_.push_back(storedFrameOf(renderedFrame(job, i)));
      indices_.push_back(i);
    }
    shape_ = StreamShape{job.scan.width, job.scan.height, false};
    hull_ = std::make_unique<CarvedHull>(kCube, kSide);
    hull_->carve(frames_, indices_, shape_);
  }
  static void TearDownTestSuite() {
    hull_.reset();
    frames_.clear();
  }

  static std::vector<StoredFrame> frames_;
  static std::vector<int32_t> indices_;
  static StreamShape shape_;
  static std::unique_ptr<CarvedHull> hull_;
};

std::vector<StoredFrame> CarvedSphere::frames_;
std::vector<int32_t> CarvedSphere::indices_;
StreamShape CarvedSphere::shape_;
std::unique_ptr<CarvedHull> CarvedSphere::hull_;

TEST_F(CarvedSphere, CarvingInPartsMakesTheSameHull) {
  // Parts of uneven sizes, out of order, one of them empty.
  const std::vector<std::vector<int32_t>> parts = {
      {20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35}, {}, {3}, {0, 1, 2, 4, 5, 6, 7, 8, 9},
      {10, 11, 12, 13, 14, 15, 16, 17, 18, 19}};
  CarvedHull stepped(kCube, kSide);
  for (const std::vector<int32_t>& part : parts) stepped.carve(frames_, part, shape_);
  int solidDiffer = 0, overPageDiffer = 0, seenOverPage = 0;
  for (int32_t k = 0; k < kSide; ++k)
    for (int32_t j = 0; j < kSide; ++j)
      for (int32_t i = 0; i < kSide; ++i) {
        solidDiffer += stepped.solid(i, j, k) != hull_->solid(i, j, k) ? 1 : 0;
        overPageDiffer += stepped.seenOverPage(i, j, k) != hull_->seenOverPage(i, j, k) ? 1 : 0;
        seenOverPage += hull_->seenOverPage(i, j, k) ? 1 : 0;
      }
  EXPECT_EQ(solidDiffer, 0);
  EXPECT_EQ(overPageDiffer, 0);
  // Both the solid and the seen-over-page tests have something to differ on.
  EXPECT_GT(seenOverPage, 0);
  EXPECT_LT(seenOverPage, kSide * kSide * kSide);
  EXPECT_EQ(stepped.lowestElevation(), hull_->lowestElevation());
}

TEST_F(CarvedSphere, KeepsTheSphereAndCarvesTheSpaceAboveItsMiddle) {
  int inside = 0, insideKept = 0, outside = 0, outsideCarved = 0;
  for (int32_t k = 0; k < kSide; ++k)
    for (int32_t j = 0; j < kSide; ++j)
      for (int32_t i = 0; i < kSide; ++i) {
        const Imath::V3d p = voxelCentre(i, j, k);
        const double from = (p - kCentre).length() - kRadius;
        if (from < -kVoxel) {
          ++inside;
          insideKept += hull_->solid(i, j, k) ? 1 : 0;
        } else if (from > 3 * kVoxel && from < 1.0 && p.z > kRadius) {
          ++outside;
          outsideCarved += hull_->solid(i, j, k) ? 0 : 1;
        }
      }
  EXPECT_EQ(insideKept, inside);
  EXPECT_GT(static_cast<double>(outsideCarved) / outside, 0.9) << outsideCarved << " of " << outside;
  EXPECT_LT(hull_->solidShare(), 0.5);
}

// A mesh map of the given corners, one triangle per three.
pnt meshOf(const std::vector<Imath::V3d>& corners) {
  pnt mesh = pnt::make(tNameSpace);
  cArray vert(tFloat, 3, static_cast<int32_t>(corners.size()), 1);
  cArray verti(tInt, 3, static_cast<int32_t>(corners.size() / 3), 1);
  for (std::size_t c = 0; c < corners.size(); ++c) {
    for (int a = 0; a < 3; ++a) vert.as<float>()[3 * c + a] = static_cast<float>(corners[c][a]);
    verti.as<int32_t>()[c] = static_cast<int32_t>(c);
  }
  mesh.addArray("vert", vert);
  mesh.addArray("verti", verti);
  return mesh;
}

TEST_F(CarvedSphere, BoundsTheEdgeSurfaceAndFillsItsHoles) {
  const Imath::V3d top = kCentre + Imath::V3d(0, 0, kRadius);
  const Imath::V3d far = kCentre + Imath::V3d(kRadius + 0.6, 0, 0);  // beside the sphere, outside the hull
  const double d = 0.05;
  const pnt mesh = meshOf({top, top + Imath::V3d(d, 0, 0), top + Imath::V3d(0, d, 0),  //
                           far, far + Imath::V3d(d, 0, 0), far + Imath::V3d(0, d, 0)});
  boundByHull(mesh, *hull_);
  const cArray& vert = mesh.child("vert").rCa();
  const cArray& verti = mesh.child("verti").rCa();
  ASSERT_GT(verti.ny, 100);
  const int32_t* t = verti.as<int32_t>();
  // The triangle on the sphere stays first; the far one is gone.
  EXPECT_EQ(t[0], 0);
  EXPECT_EQ(t[1], 1);
  EXPECT_EQ(t[2], 2);
  const auto corner = [&](int32_t i) {
    const float* p = vert.as<float>() + 3 * static_cast<std::ptrdiff_t>(i);
    return Imath::V3d(p[0], p[1], p[2]);
  };
  int inward = 0, upper = 0, upperNear = 0;
  for (int32_t f = 1; f < verti.ny; ++f) {
    for (int c = 0; c < 3; ++c) ASSERT_LT(t[3 * f + c] - 3, 3 * 0 + vert.ny) << "a far corner is used";
    const Imath::V3d a = corner(t[3 * f]), b = corner(t[3 * f + 1]), c = corner(t[3 * f + 2]);
    const Imath::V3d middle = (a + b + c) / 3.0;
    for (const int32_t index : {t[3 * f], t[3 * f + 1], t[3 * f + 2]}) ASSERT_GE(index, 6);
    // Nothing is filled in beside the edge triangle that is kept.
    EXPECT_GT((middle - top).length(), kFillGap * kVoxel) << f;
    inward += (b - a).cross(c - a).dot(kCentre - middle) > 0 ? 1 : 0;
    if (middle.z > kRadius) {
      ++upper;
      upperNear += std::fabs((middle - kCentre).length() - kRadius) < 1.5 * kVoxel ? 1 : 0;
    }
  }
  EXPECT_GT(static_cast<double>(inward) / (verti.ny - 1), 0.97);
  ASSERT_GT(upper, 0);
  EXPECT_GT(static_cast<double>(upperNear) / upper, 0.95) << upperNear << " of " << upper;
}

// A band of sphere round the middle, `radius` about the sphere's centre,
// |z| up to `halfHeight` from the middle, in triangles about half a voxel
// wide, less those whose corner lies within `holeRadius` of `hole`.
pnt sphereBand(double radius, double halfHeight, const Imath::V3d& hole = kCentre, double holeRadius = 0) {
  const int columns = static_cast<int>(2 * kPi * radius / (kVoxel / 2));
  const int rows = static_cast<int>(2 * halfHeight / (kVoxel / 2));
  const auto at = [&](int column, int row) {
    const double angle = 2 * kPi * column / columns, z = -halfHeight + 2 * halfHeight * row / rows;
    const double r = std::sqrt(radius * radius - z * z);
    return kCentre + Imath::V3d(r * std::cos(angle), r * std::sin(angle), z);
  };
  std::vector<Imath::V3d> corners;
  for (int row = 0; row < rows; ++row)
    for (int column = 0; column < columns; ++column) {
      const Imath::V3d a = at(column, row), b = at(column + 1, row), c = at(column, row + 1), d = at(column + 1, row + 1);
      const auto inHole = [&](const Imath::V3d& p) { return (p - hole).length() < holeRadius; };
      if (!inHole(a) && !inHole(b) && !inHole(c)) corners.insert(corners.end(), {a, c, b});
      if (!inHole(b) && !inHole(c) && !inHole(d)) corners.insert(corners.end(), {b, c, d});
    }
  return meshOf(corners);
}

double medianOf(std::vector<double> values) {
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2), values.end());
  return values[values.size() / 2];
}

TEST_F(CarvedSphere, MovesTheFillOntoTheEdgeSurfaceUnderIt) {
  // The edge surface a voxel inside the sphere: the hull's surface stands
  // out of it by more than a voxel, and the fill below and above the band
  // moves in onto it.
  const double edgeRadius = kRadius - kVoxel;
  const pnt mesh = sphereBand(edgeRadius, 0.4 * kRadius);
  const int32_t edgeVertices = mesh.child("vert").rCa().ny;
  const pnt hull = hullSurface(*hull_);
  boundByHull(mesh, *hull_);
  const cArray& vert = mesh.child("vert").rCa();
  const cArray& verti = mesh.child("verti").rCa();
  const cArray& hullVert = hull.child("vert").rCa();
  const auto point = [](const cArray& v, int32_t i) {
    const float* p = v.as<float>() + 3 * static_cast<std::ptrdiff_t>(i);
    return Imath::V3d(p[0], p[1], p[2]);
  };
  std::vector<double> before, after;
  for (int64_t c = 0; c < verti.count(); ++c) {
    const int32_t i = verti.as<int32_t>()[c];
    if (i < edgeVertices) continue;
    if (i - edgeVertices >= hullVert.ny) continue;  // the smooth fill's own vertices
    const Imath::V3d moved = point(vert, i), was = point(hullVert, i - edgeVertices);
    if (std::fabs(moved.z - kCentre.z) > 0.7 * kRadius) continue;  // the sides, where the hull is tight
    before.push_back((was - kCentre).length() - edgeRadius);
    after.push_back((moved - kCentre).length() - edgeRadius);
  }
  ASSERT_GT(after.size(), 100u);
  EXPECT_GT(medianOf(before), kVoxel);
  EXPECT_LT(std::fabs(medianOf(after)), 0.4 * kVoxel) << medianOf(before) / kVoxel << " voxels out before";
}

// The edge surface of a sphere's middle only, as edges see it with no
// camera seeing the caps edge-on: the caps are filled smoothly, on the
// sphere, from its top down to where it meets the page, and the fill never
// leaves the hull.
TEST_F(CarvedSphere, FillsTheCapsOnTheSphereInsideTheHull) {
  const pnt mesh = sphereBand(kRadius, 0.5 * kRadius);
  const int32_t edgeVertices = mesh.child("vert").rCa().ny;
  const int32_t hullVertices = hullSurface(*hull_).child("vert").rCa().ny;
  boundByHull(mesh, *hull_);
  const cArray& vert = mesh.child("vert").rCa();
  const cArray& verti = mesh.child("verti").rCa();
  double highest = 0, lowest = 2 * kRadius;
  int smooth = 0, off = 0, outside = 0;
  for (int64_t c = 0; c < verti.count(); ++c) {
    const int32_t i = verti.as<int32_t>()[c];
    if (i < edgeVertices + hullVertices) continue;
    const float* p = vert.as<float>() + 3 * static_cast<std::ptrdiff_t>(i);
    const Imath::V3d at(p[0], p[1], p[2]);
    ++smooth;
    off += std::fabs((at - kCentre).length() - kRadius) > kVoxel ? 1 : 0;
    highest = std::max(highest, at.z);
    lowest = std::min(lowest, at.z);
    bool inHull = false;
    const int32_t vi = static_cast<int32_t>(at.x / kVoxel), vj = static_cast<int32_t>(at.y / kVoxel),
                  vk = static_cast<int32_t>(at.z / kVoxel);
    for (int32_t dk = -kOutsideReach; dk <= kOutsideReach; ++dk)
      for (int32_t dj = -kOutsideReach; dj <= kOutsideReach; ++dj)
        for (int32_t di = -kOutsideReach; di <= kOutsideReach; ++di)
          inHull = inHull || (std::min({vi + di, vj + dj, vk + dk}) >= 0 &&
                              std::max({vi + di, vj + dj, vk + dk}) < kSide && hull_->solid(vi + di, vj + dj, vk + dk));
    outside += inHull ? 0 : 1;
  }
  ASSERT_GT(smooth, 100);
  EXPECT_LT(static_cast<double>(off) / smooth, 0.02) << off << " of " << smooth << " off the sphere";
  EXPECT_EQ(outside, 0);
  EXPECT_GT(highest, 2 * kRadius - kVoxel) << "the top is not reached";
  EXPECT_LT(lowest, 0.3 * kRadius) << "the bottom is not reached";
}

// Distances from `origin` along the unit `direction` at which the ray
// passes through a triangle of `mesh`.
std::vector<double> crossings(const pnt& mesh, const Imath::V3d& origin, const Imath::V3d& direction) {
  const cArray& vert = mesh.child("vert").rCa();
  const cArray& verti = mesh.child("verti").rCa();
  const auto corner = [&](int64_t c) {
    const float* p = vert.as<float>() + 3 * static_cast<std::ptrdiff_t>(verti.as<int32_t>()[c]);
    return Imath::V3d(p[0], p[1], p[2]);
  };
  std::vector<double> found;
  for (int64_t f = 0; f + 2 < verti.count(); f += 3) {
    const Imath::V3d a = corner(f), e1 = corner(f + 1) - a, e2 = corner(f + 2) - a;
    const Imath::V3d p = direction.cross(e2);
    const double det = e1.dot(p);
    if (std::fabs(det) < 1e-12) continue;
    const Imath::V3d s = origin - a, q = s.cross(e1);
    const double u = s.dot(p) / det, v = direction.dot(q) / det, along = e2.dot(q) / det;
    if (u >= 0 && v >= 0 && u + v <= 1 && along > 0) found.push_back(along);
  }
  return found;
}

// The edge surface of the sphere's middle ends well below where the hull
// stands loose over the top: between the two the hull's surface lies
// within kFillGap of the edges' end or in strips too small to stand, and
// the cap drawn on the sphere used to end there too, leaving a ring of
// holes. Seen from the centre, a ray from the band's top to the cap
// crosses the surface, and what a view from outside shows there lies on
// the sphere, not a layer of edge surface over the fill.
TEST_F(CarvedSphere, TheCapMeetsTheEdgeSurfaceWithoutAGap) {
  const double bandTop = 0.35 * kRadius;
  const pnt mesh = sphereBand(kRadius - 0.5 * kVoxel, bandTop);
  boundByHull(mesh, *hull_);
  int rays = 0, holes = 0, offOutside = 0;
  const double lowest = std::asin(bandTop / kRadius) - radians(3);
  for (int ring = 0; ring < 24; ++ring) {
    const double latitude = lowest + (radians(80) - lowest) * ring / 23;
    for (int around = 0; around < 90; ++around) {
      const double azimuth = 2 * kPi * (around + 0.5 * (ring % 2)) / 90;
      const Imath::V3d d(std::cos(latitude) * std::cos(azimuth), std::cos(latitude) * std::sin(azimuth),
                         std::sin(latitude));
      const std::vector<double> along = crossings(mesh, kCentre, d);
      ++rays;
      if (along.empty()) {
        ++holes;
        continue;
      }
      offOutside += std::fabs(*std::max_element(along.begin(), along.end()) - kRadius) > kVoxel ? 1 : 0;
    }
  }
  // A ray may still slip through a crack where the hull's own fill meets
  // the sphere's (a few in a thousand); the ring of holes was a tenth.
  EXPECT_LT(holes, rays / 100) << "of " << rays << " rays";
  EXPECT_LT(offOutside, rays / 100) << "of " << rays << " rays";
}

// A hole in the edge surface on the sphere's side, of a radius in voxels.
struct HoleCase {
  const char* name;
  double radiusVoxels;
};

class CarvedSphereHole : public CarvedSphere, public testing::WithParamInterface<HoleCase> {};

TEST_P(CarvedSphereHole, FillsAHoleOnTheSphere) {
  // Within kFillGap of the hole's rim the hull's own surface does not fill,
  // and a small hole's fill would be too small to stand; the caps' sphere
  // reaches down the sides, and the fill drawn on it closes the rest.
  // Nothing of it stands out of the sphere as a speck.
  const Imath::V3d hole = kCentre + Imath::V3d(kRadius, 0, 0);
  const pnt mesh = sphereBand(kRadius, 0.6 * kRadius, hole, GetParam().radiusVoxels * kVoxel);
  const int32_t edgeVertices = mesh.child("vert").rCa().ny;
  boundByHull(mesh, *hull_);
  const cArray& vert = mesh.child("vert").rCa();
  const cArray& verti = mesh.child("verti").rCa();
  int inHole = 0;
  double farthest = 0;
  for (int32_t f = 0; f < verti.ny; ++f) {
    const int32_t* t = verti.as<int32_t>() + 3 * static_cast<std::ptrdiff_t>(f);
    if (t[0] < edgeVertices) continue;
    const float* p = vert.as<float>() + 3 * static_cast<std::ptrdiff_t>(t[0]);
    const Imath::V3d at(p[0], p[1], p[2]);
    if ((at - hole).length() >= GetParam().radiusVoxels * kVoxel) continue;
    ++inHole;
    farthest = std::max(farthest, std::fabs((at - kCentre).length() - kRadius));
  }
  EXPECT_GT(inHole, 20);
  EXPECT_LT(farthest, kVoxel);
}

INSTANTIATE_TEST_SUITE_P(Holes, CarvedSphereHole, testing::Values(HoleCase{"speck", 4}, HoleCase{"patch", 12}),
                         [](const testing::TestParamInfo<HoleCase>& info) { return std::string(info.param.name); });

TEST(CarvedHull, CarvingOrderSpreadsEveryRunRoundTheFrames) {
  for (const int32_t count : {0, 1, 2, 7, 32, 120}) {
    std::vector<int32_t> indices;
    for (int32_t i = 0; i < count; ++i) indices.push_back(1000 + 3 * i);
    std::vector<int32_t> order = carvingOrder(indices);
    ASSERT_EQ(order.size(), indices.size());
    // The runs of 8 from the start: every eighth of the frames has one in each.
    for (std::size_t first = 0; first + 8 <= order.size(); first += 8) {
      std::vector<int> eighths(8, 0);
      for (std::size_t n = first; n < first + 8; ++n) ++eighths[static_cast<std::size_t>((order[n] - 1000) / 3 * 8 / count)];
      for (int e = 0; e < 8; ++e) EXPECT_LE(eighths[static_cast<std::size_t>(e)], 2) << count << " frames, run at " << first;
    }
    std::sort(order.begin(), order.end());
    EXPECT_EQ(order, indices) << count;
  }
}

TEST(CarvedHull, WithoutFramesNothingIsCarved) {
  CarvedHull hull(kCube, 8);
  hull.carve({}, {}, StreamShape{64, 48, false});
  EXPECT_EQ(hull.solidShare(), 1.0);
}

}  // namespace

}  // namespace quorel
