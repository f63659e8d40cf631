// The hull carved through the page from frames of a sphere at their true
// poses: it keeps the whole sphere and little beside it above the sphere's
// middle (space high over the page, seen only against the table, stays),
// on the printed page's board and on another; the edge surface it bounds
// loses what lies outside, its own surface fills where the edge surface
// has nothing near, facing inward, and nothing of the bounded mesh leaves
// the hull.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "mesh/triangle_mesh_tree.h"
#include "quorel/numbers.h"
#include "scan/carve/carved_hull.h"
#include "scan/carve/hull_voxels.h"
#include "scan/fusion/hull_surface.h"
#include "scan/store_streams.h"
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
 public:
  static synth::SynthScan sphereJob() {
    synth::SynthScan job;
    job.scan.frames = 36;
    job.render.supersample = 2;
    job.object.kind = synth::ObjectKind::Sphere;
    job.object.radius = kRadius;
    return job;
  }

 protected:
  static void SetUpTestSuite() {
    const synth::SynthScan job = sphereJob();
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

// Every voxel well inside the sphere stays solid; nearly all of the space
// above the sphere's middle, beside it, is carved.
void expectKeepsTheSphereAndCarvesAboveItsMiddle(const CarvedHull& hull) {
  int inside = 0, insideKept = 0, outside = 0, outsideCarved = 0;
  for (int32_t k = 0; k < kSide; ++k)
    for (int32_t j = 0; j < kSide; ++j)
      for (int32_t i = 0; i < kSide; ++i) {
        const Imath::V3d p = voxelCentre(i, j, k);
        const double from = (p - kCentre).length() - kRadius;
        if (from < -kVoxel) {
          ++inside;
          insideKept += hull.solid(i, j, k) ? 1 : 0;
        } else if (from > 3 * kVoxel && from < 1.0 && p.z > kRadius) {
          ++outside;
          outsideCarved += hull.solid(i, j, k) ? 0 : 1;
        }
      }
  EXPECT_EQ(insideKept, inside);
  EXPECT_GT(static_cast<double>(outsideCarved) / outside, 0.9) << outsideCarved << " of " << outside;
  EXPECT_LT(hull.solidShare(), 0.5);
}

TEST_F(CarvedSphere, KeepsTheSphereAndCarvesTheSpaceAboveItsMiddle) { expectKeepsTheSphereAndCarvesAboveItsMiddle(*hull_); }

// The page's grey is predicted from the board the frames show, so a board
// other than the printed page's carves alike: one larger than the printed
// page's, so that the sphere (which the synthetic scan stands at the
// printed page's centre) has squares all round it.
TEST(CarvedHull, KeepsTheSphereOnAnotherBoard) {
  const BoardSize board = BoardSize::of(14, 9);
  synth::SynthScan job = CarvedSphere::sphereJob();
  job.render.board = synth::PageBoard{board.columns, board.rows};
  std::vector<StoredFrame> frames;
  std::vector<int32_t> indices;
  for (int i = 0; i < job.scan.frames; ++i) {
    frames.push_back(storedFrameOf(renderedFrame(job, i)));
    indices.push_back(i);
  }
  CubePlacement cube = kCube;
  cube.board = board;
  CarvedHull hull(cube, kSide, PageEvidence::Grey, board);
  hull.carve(frames, indices, StreamShape{job.scan.width, job.scan.height, false});
  expectKeepsTheSphereAndCarvesAboveItsMiddle(hull);
}

// A mesh of the given corners, one triangle per three.
TriangleMesh meshOf(const std::vector<Imath::V3d>& corners) {
  TriangleMesh mesh;
  for (std::size_t c = 0; c < corners.size(); ++c) mesh.vertices.emplace_back(corners[c]);
  for (int32_t c = 0; c + 2 < static_cast<int32_t>(corners.size()); c += 3) mesh.triangles.push_back({c, c + 1, c + 2});
  return mesh;
}

// The mesh's map as files hold it.
pnt meshMapOf(const TriangleMesh& mesh) { return meshRoot(mesh).child("meshes").item(0); }

TEST_F(CarvedSphere, BoundsTheEdgeSurfaceAndFillsItsHoles) {
  const Imath::V3d top = kCentre + Imath::V3d(0, 0, kRadius);
  const Imath::V3d far = kCentre + Imath::V3d(kRadius + 0.6, 0, 0);  // beside the sphere, outside the hull
  const double d = 0.05;
  TriangleMesh edge = meshOf({top, top + Imath::V3d(d, 0, 0), top + Imath::V3d(0, d, 0),  //
                              far, far + Imath::V3d(d, 0, 0), far + Imath::V3d(0, d, 0)});
  boundByHull(edge, *hull_);
  const pnt mesh = meshMapOf(edge);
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
TriangleMesh sphereBand(double radius, double halfHeight, const Imath::V3d& hole = kCentre, double holeRadius = 0) {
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

TEST_F(CarvedSphere, FillsAHoleWhereTheHullHoldsTheSurface) {
  // A hole in the edge surface on the sphere's side, where cameras see the
  // surface edge-on and the hull holds it: the hull's own surface fills
  // the hole beyond kFillGap of its rim, on the sphere.
  const Imath::V3d hole = kCentre + Imath::V3d(kRadius, 0, 0);
  const double holeRadius = 12 * kVoxel;
  TriangleMesh edge = sphereBand(kRadius, 0.6 * kRadius, hole, holeRadius);
  const auto edgeVertices = static_cast<int32_t>(edge.vertices.size());
  boundByHull(edge, *hull_);
  const pnt mesh = meshMapOf(edge);
  const cArray& vert = mesh.child("vert").rCa();
  const cArray& verti = mesh.child("verti").rCa();
  int inHole = 0;
  double farthest = 0;
  for (int32_t f = 0; f < verti.ny; ++f) {
    const int32_t* t = verti.as<int32_t>() + 3 * static_cast<std::ptrdiff_t>(f);
    if (t[0] < edgeVertices) continue;
    const float* p = vert.as<float>() + 3 * static_cast<std::ptrdiff_t>(t[0]);
    const Imath::V3d at(p[0], p[1], p[2]);
    if ((at - hole).length() >= holeRadius) continue;
    ++inHole;
    farthest = std::max(farthest, std::fabs((at - kCentre).length() - kRadius));
  }
  EXPECT_GT(inHole, 20);
  EXPECT_LT(farthest, kVoxel);
}

// True when `p` (mesh coordinates) lies in a solid voxel of `hull` or
// within kOutsideReach voxels of one.
bool nearTheHull(const CarvedHull& hull, const Imath::V3d& p) {
  const int32_t vi = static_cast<int32_t>(std::floor(p.x / kVoxel)), vj = static_cast<int32_t>(std::floor(p.y / kVoxel)),
                vk = static_cast<int32_t>(std::floor(p.z / kVoxel));
  for (int32_t dk = -kOutsideReach; dk <= kOutsideReach; ++dk)
    for (int32_t dj = -kOutsideReach; dj <= kOutsideReach; ++dj)
      for (int32_t di = -kOutsideReach; di <= kOutsideReach; ++di) {
        const int32_t i = vi + di, j = vj + dj, k = vk + dk;
        if (std::min({i, j, k}) >= 0 && std::max({i, j, k}) < kSide && hull.solid(i, j, k)) return true;
      }
  return false;
}

// An edge surface that stands partly beyond the hull (a band half a voxel
// beyond the reach out of the sphere, with a hole the hull fills): whatever stays of
// it and whatever the hull adds lies within the hull's reach.
TEST_F(CarvedSphere, NothingOfTheBoundedMeshLeavesTheHull) {
  const Imath::V3d hole = kCentre + Imath::V3d(0, kRadius, 0);
  TriangleMesh edge = sphereBand(kRadius + (kOutsideReach + 0.5) * kVoxel, 0.8 * kRadius, hole, 12 * kVoxel);
  const auto edgeVertices = static_cast<int32_t>(edge.vertices.size());
  const auto edgeTriangles = static_cast<int32_t>(edge.triangles.size());
  boundByHull(edge, *hull_);
  const pnt mesh = meshMapOf(edge);
  const cArray& vert = mesh.child("vert").rCa();
  const cArray& verti = mesh.child("verti").rCa();
  int edges = 0, fill = 0, outside = 0;
  for (int32_t f = 0; f < verti.ny; ++f) {
    const int32_t* t = verti.as<int32_t>() + 3 * static_cast<std::ptrdiff_t>(f);
    const Imath::V3d middle = (vertexAt(vert, t[0]) + vertexAt(vert, t[1]) + vertexAt(vert, t[2])) / 3.0;
    (t[0] < edgeVertices ? edges : fill) += 1;
    outside += nearTheHull(*hull_, middle) ? 0 : 1;
  }
  // Both kinds are there for the bound to mean anything, and some of the
  // band went.
  ASSERT_GT(edges, 0);
  ASSERT_LT(edges, edgeTriangles);
  ASSERT_GT(fill, 0);
  EXPECT_EQ(outside, 0) << "of " << verti.ny << " triangles";
}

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
