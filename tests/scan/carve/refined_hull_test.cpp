// The refined hull of a box: its side faces are flat, and only the few
// frames that look along one carve beside it, so the whole voxels of the
// hull stand up to a voxel beyond it. Refined, the hull's surface lies
// within a fraction of a voxel of every side face at every height.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

#include "mesh/triangle_mesh_tree.h"
#include "scan/carve/carved_hull.h"
#include "scan/fusion/hull_surface.h"
#include "scan/store_streams.h"
#include "tools/synth/synth_scan.h"

namespace quorel {

namespace {

constexpr int32_t kSide = 64;
constexpr double kBand = 0.5;  // cells of height measured together
const CubePlacement kCube;     // 6.5 cells about the page centre, where the box stands

// The signed distances out of the box's side faces (hull voxels) of the
// surface's vertices, per face (-x, +x, -y, +y) and band of height; the
// band on the page (where the surface ends) and the top are left out.
using FaceBands = std::array<std::vector<std::vector<double>>, 4>;

FaceBands sideOffsets(const pnt& surface, const Imath::V3d& box) {
  const double voxel = kCube.sizeX / kSide;
  const auto bands = static_cast<std::size_t>(std::ceil(box.z / kBand));
  FaceBands offsets;
  for (auto& face : offsets) face.resize(bands);
  const cArray& vert = surface.child("vert").rCa();
  const float* v = vert.as<float>();
  for (int32_t i = 0; i < vert.ny; ++i) {
    const double x = v[3 * i] - kCube.sizeX / 2, y = v[3 * i + 1] - kCube.sizeY / 2, z = v[3 * i + 2];
    const double dx = std::fabs(x) - box.x / 2, dy = std::fabs(y) - box.y / 2;
    const auto band = static_cast<std::size_t>(z / kBand);
    if (z < kBand || z > box.z - voxel || band >= bands) continue;
    const std::size_t face = dx > dy ? (x < 0 ? 0 : 1) : (y < 0 ? 2 : 3);
    offsets[face][band].push_back(std::max(dx, dy) / voxel);
  }
  return offsets;
}

double quantile(std::vector<double> values, double q) {
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, static_cast<std::size_t>(q * static_cast<double>(values.size())))];
}

TEST(RefinedHull, StandsWithinAFractionOfAVoxelOfEveryFlatFaceAtEveryHeight) {
  synth::SynthScan job;
  job.scan.frames = 120;  // dense: one frame carves a point
  job.scan.width = 320;
  job.scan.height = 240;
  job.object.kind = synth::ObjectKind::Box;
  std::vector<StoredFrame> frames;
  std::vector<int32_t> indices;
  for (int i = 0; i < job.scan.frames; ++i) {
    frames.push_back(storedFrameOf(renderedFrame(job, i)));
    indices.push_back(i);
  }
  CarvedHull hull(kCube, kSide);
  hull.carve(frames, indices, StreamShape{job.scan.width, job.scan.height, false});
  hull.refine();

  const FaceBands offsets = sideOffsets(meshRoot(hullSurface(hull)).child("meshes").item(0), job.object.boxSize);
  const char* names[] = {"-x", "+x", "-y", "+y"};
  for (std::size_t face = 0; face < offsets.size(); ++face)
    for (std::size_t band = 1; band < offsets[face].size(); ++band) {
      const std::vector<double>& d = offsets[face][band];
      SCOPED_TRACE(testing::Message() << names[face] << " from " << band * kBand << " cells");
      ASSERT_GT(d.size(), 10u) << "the surface must cover the face";
      const double p5 = quantile(d, 0.05), median = quantile(d, 0.5), p90 = quantile(d, 0.9);
      std::printf("%s band %zu: p5 %.2f median %.2f p90 %.2f\n", names[face], band, p5, median, p90);
      // Whole voxels stood up to 0.26 out at the median and 0.82 at the
      // 90th percentile.
      EXPECT_LE(median, 0.2);
      EXPECT_LE(p90, 0.6);
      // The hull holds the box: what a single frame carves into it stays
      // within about half a voxel, no hole.
      EXPECT_GE(p5, -0.6);
    }
}

}  // namespace

}  // namespace quorel
