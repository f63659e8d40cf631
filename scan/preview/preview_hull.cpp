/*
 * Keeps a voxel grid over the cube and removes each voxel that enough posed frames saw the page
 * through. carve walks only the box of standing voxels and uses SightPixels to turn each voxel
 * centre's clip coordinates into a mask class. For each voxel it records votes, azimuth sectors
 * and off-page sightings, then shrinks the box and takes a new version from a counter shared by
 * all hulls.
 */
#include "scan/preview/preview_hull.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cassert>
#include <cmath>
#include <optional>

#include "geometry/lens_model.h"
#include "geometry/matrix4.h"
#include "geometry/pose_matrix.h"

namespace quorel {

namespace {

// Beyond any frame; keeps the rounding to a pixel in range.
constexpr double kFarPixel = 1e6;

// The mask's pixel that a voxel centre's clip coordinates fall on: the
// window position, then the inverted lens. OffPage behind the camera.
class SightPixels {
 public:
  SightPixels(const PoseMatrix& m, const PreviewSight& sight)
      : viewport_(m.viewport()), lens_(LensModel::ofPose(sight.pose, sight.shape.width)), mask_(sight.mask) {}
  PageClass classAt(const std::array<double, 4>& clip) const {
    // A zero, negative or NaN w puts the centre at or behind the camera.
    if (!(clip[3] > 0)) return PageClass::OffPage;
    const double xq = viewport_[0] + viewport_[2] * (1 + clip[0] / clip[3]) / 2 - lens_.centerX();
    const double yq = viewport_[1] + viewport_[3] * (1 + clip[1] / clip[3]) / 2 - lens_.centerY();
    // The radius from the lens centre, in window pixels, picks the factor that moves the point to
    // where the raw frame shows it; rounding then picks the nearest mask pixel.
    const double f = lens_.rawFactor(std::sqrt(xq * xq + yq * yq));
    const double x = xq * f + lens_.centerX(), y = yq * f + lens_.centerY();
    if (!(std::fabs(x) < kFarPixel && std::fabs(y) < kFarPixel)) return PageClass::OffPage;
    return mask_.at(static_cast<int32_t>(std::floor(x + 0.5)), static_cast<int32_t>(std::floor(y + 0.5)));
  }

 private:
  std::array<double, 4> viewport_;
  LensModel lens_;
  const PageMask& mask_;
};

// It is atomic and shared by every hull, so each construction and each change draws a number that
// no other hull holds.
std::atomic<uint64_t> lastVersion{0};

}  // namespace

PreviewHull::PreviewHull(const CubePlacement& cube, int32_t side)
    : cube_(cube), side_(side), votes_(side, 0), sectors_(votes_.cells.size(), 0),
      beyondPage_(votes_.cells.size(), 0), occupied_(static_cast<int64_t>(votes_.cells.size())), lo_{0, 0, 0}, hi_{side - 1, side - 1, side - 1},
      version_(++lastVersion) {
  assert(side > 0);
}

int32_t PreviewHull::sectorsSeen(int32_t i, int32_t j, int32_t k) const {
  return std::popcount(sectors_[votes_.index(i, j, k)]);
}

double PreviewHull::occupiedVolume() const {
  const double voxels = static_cast<double>(side_) * side_ * side_;
  // Example: a 64-side grid with 131072 of its 262144 voxels standing, in a 4 by 4 by 4 cube,
  // gives 32 cubic cells.
  return static_cast<double>(occupied_) * cube_.sizeX * cube_.sizeY * cube_.sizeZ / voxels;
}

VolumeBox PreviewHull::standingBox() const {
  const auto coordinate = [this](int32_t voxel) { return static_cast<double>(voxel) / side_; };
  // Voxel indices lo to hi become coordinates lo/side to (hi+1)/side, so side 64 with lo 10 and hi
  // 20 gives 0.15625 to 0.328125. With none standing, lo is side and hi is -1, which gives 1 to 0.
  return VolumeBox{Imath::V3d(coordinate(lo_[0]), coordinate(lo_[1]), coordinate(lo_[2])),
                   Imath::V3d(coordinate(hi_[0] + 1), coordinate(hi_[1] + 1), coordinate(hi_[2] + 1))};
}

int32_t PreviewHull::carve(const PreviewSight& sight) {
  const PoseMatrix m = cubeFrameMatrix(sight.shape.width, sight.shape.height, sight.pose, cube_);
  const std::optional<CameraBin> bin = cameraBin(m.modelView());
  // When there is no bin or nothing is left to carve, the frame is not counted.
  if (!bin || occupied_ == 0) return 0;
  ++frames_;
  const auto sectorBit = static_cast<uint16_t>(1u << (bin->bin * kViewSectors / kAngleBinCount));
  const SightPixels pixels(m, sight);
  const Matrix4& product = m.product();
  // Clip coordinates are linear along a row of voxels: each adds a step.
  std::array<double, 4> step{};
  // Column 0 of the product, divided by side, is the change in clip coordinates for one voxel
  // along i.
  for (int r = 0; r < 4; ++r) step[static_cast<std::size_t>(r)] = element(product, r, 0) / side_;
  int32_t removed = 0;
  int32_t lo[3] = {side_, side_, side_}, hi[3] = {-1, -1, -1};
  for (int32_t k = lo_[2]; k <= hi_[2]; ++k)
    for (int32_t j = lo_[1]; j <= hi_[1]; ++j) {
      const double u = (lo_[0] + 0.5) / side_, v = (j + 0.5) / side_, w = (k + 0.5) / side_;
      Vector4 clip = transform(product, {u, v, w, 1});
      for (int32_t i = lo_[0]; i <= hi_[0]; ++i) {
        const std::size_t at = votes_.index(i, j, k);
        uint8_t& votes = votes_.cells[at];
        if (votes < kPreviewVotes) {
          const PageClass seen = pixels.classAt(clip);
          if (seen == PageClass::Page || seen == PageClass::NotPage) sectors_[at] |= sectorBit;
          if (seen == PageClass::OffPage && beyondPage_[at] < UINT16_MAX) ++beyondPage_[at];
          if (seen == PageClass::Page && ++votes >= kPreviewVotes) {
            ++removed;
          } else {
            const int32_t voxel[3] = {i, j, k};
            for (int a = 0; a < 3; ++a) lo[a] = std::min(lo[a], voxel[a]), hi[a] = std::max(hi[a], voxel[a]);
          }
        }
        // This runs for carved voxels too, so clip stays at voxel i's centre.
        for (std::size_t r = 0; r < 4; ++r) clip[r] += step[r];
      }
    }
  // The new box holds only the voxels found standing now. Voxels outside the old box were already
  // carved, so none is lost, and with none standing the box is left empty.
  std::copy(lo, lo + 3, lo_);
  std::copy(hi, hi + 3, hi_);
  occupied_ -= removed;
  if (removed > 0) version_ = ++lastVersion;
  return removed;
}

}  // namespace quorel
