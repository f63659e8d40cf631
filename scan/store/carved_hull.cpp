#include "scan/store/carved_hull.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <thread>

#include "detect/detection.h"
#include "geometry/lens_model.h"
#include "geometry/matrix4.h"
#include "quorel/numbers.h"
#include "scan/store/page_mask.h"

namespace quorel {

namespace {

// What a frame gives the carving.
struct CarvingInput {
  const cArray* data;
  CameraPose pose;
};

struct CarvingView {
  PageMask mask;
  PoseMatrix volumeMatrix;  // volume coordinates to lens-corrected pixels
  LensModel lens;
};

int threadCount() {
  return std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, kMostCarvingThreads);
}

// Runs work(0) .. work(count - 1) on the carving threads.
template <class Work>
void parallelFor(int32_t count, const Work& work) {
  std::atomic<int32_t> next{0};
  const auto run = [&] {
    for (int32_t i = next++; i < count; i = next++) work(i);
  };
  std::vector<std::jthread> helpers;
  for (int t = 1; t < std::min(threadCount(), static_cast<int>(count)); ++t) helpers.emplace_back(run);
  run();
}

// The raw pixels of a row of voxel centres: the clip coordinates are
// linear along the row, so each voxel adds one step; the window position
// and the inverted lens follow (lens_model.h, in its a, b, invWid form).
class RowProjector {
 public:
  RowProjector(const CarvingView& view, int32_t side)
      : view_(view), a_(view.lens.a()), b_(view.lens.b()), invWid_(view.lens.invWid()) {
    const Matrix4& m = view.volumeMatrix.product();
    for (int r = 0; r < 4; ++r) step_[r] = element(m, r, 0) / side;
  }
  // Starts the row of voxels (0, j, k) .. (side - 1, j, k) at volume v, w.
  void start(double u, double v, double w) {
    const Matrix4& m = view_.volumeMatrix.product();
    for (int r = 0; r < 4; ++r)
      clip_[r] = element(m, r, 0) * u + element(m, r, 1) * v + element(m, r, 2) * w + element(m, r, 3);
  }
  // The class of the current voxel's pixel (OffPage behind the camera), then
  // on to the next voxel.
  PageClass next() {
    PageClass seen = PageClass::OffPage;
    if (clip_[3] > 0) {
      const std::array<double, 4>& vp = view_.volumeMatrix.viewport();
      const double xq = vp[0] + vp[2] * (1 + clip_[0] / clip_[3]) / 2 - view_.lens.centerX();
      const double yq = vp[1] + vp[3] * (1 + clip_[1] / clip_[3]) / 2 - view_.lens.centerY();
      const double f = view_.lens.square() == 0
                           ? 2.0 / (b_ + std::sqrt(b_ * b_ + 4.0 * a_ * std::sqrt(xq * xq + yq * yq) * invWid_))
                           : view_.lens.rawFactor(std::sqrt(xq * xq + yq * yq));
      const double x = xq * f + view_.lens.centerX(), y = yq * f + view_.lens.centerY();
      if (std::fabs(x) < kFarPixel && std::fabs(y) < kFarPixel)
        seen = view_.mask.at(static_cast<int32_t>(std::floor(x + 0.5)), static_cast<int32_t>(std::floor(y + 0.5)));
    }
    skip();
    return seen;
  }
  void skip() {
    for (int r = 0; r < 4; ++r) clip_[r] += step_[r];
  }

 private:
  static constexpr double kFarPixel = 1e6;  // beyond any frame; keeps the rounding in range
  const CarvingView& view_;
  double a_, b_, invWid_;
  std::array<double, 4> step_{}, clip_{};
};

// The pixels the cube covers (with a pixel to spare, for the rounding);
// none when a corner lies behind the camera or beyond the lens model.
std::optional<PixelRect> cubeOutline(const PoseMatrix& volumeMatrix, const LensModel& lens) {
  constexpr double kSpare = 2;
  double lo[2] = {INFINITY, INFINITY}, hi[2] = {-INFINITY, -INFINITY};
  for (int corner = 0; corner < 8; ++corner) {
    const double u = corner & 1, v = (corner >> 1) & 1, w = (corner >> 2) & 1;
    if (!(transform(volumeMatrix.product(), {u, v, w, 1})[3] > 0)) return std::nullopt;
    const Imath::V2d p = lens.rawPixel(volumeMatrix.project(u, v, w));
    if (!(std::fabs(p.x) < 1e6 && std::fabs(p.y) < 1e6)) return std::nullopt;
    lo[0] = std::min(lo[0], p.x), lo[1] = std::min(lo[1], p.y), hi[0] = std::max(hi[0], p.x), hi[1] = std::max(hi[1], p.y);
  }
  return PixelRect{static_cast<int32_t>(std::floor(lo[0] - kSpare)), static_cast<int32_t>(std::floor(lo[1] - kSpare)),
                   static_cast<int32_t>(std::ceil(hi[0] + kSpare)), static_cast<int32_t>(std::ceil(hi[1] + kSpare))};
}

// The camera's elevation above the page seen from the cube's centre;
// none for a singular pose.
std::optional<double> elevationOf(const PoseMatrix& volumeMatrix, const CubePlacement& cube) {
  Matrix4 inverse;
  if (!invertMatrix(volumeMatrix.modelView(), inverse)) return std::nullopt;
  const Vector4 c = transform(inverse, {0, 0, 0, 1});
  const double x = (c[0] - 0.5) * cube.sizeX, y = (c[1] - 0.5) * cube.sizeY, z = c[2] * cube.sizeZ;
  const double elevation = std::atan2(z, std::hypot(x, y));
  if (!std::isfinite(elevation)) return std::nullopt;
  return elevation;
}

}  // namespace

CarvedHull::CarvedHull(const CubePlacement& cube, int32_t side)
    : cube_(cube), side_(side), votes_(static_cast<std::size_t>(side) * side * side, 0),
      overPage_(votes_.size(), 0),
      lowestElevation_(kPi / 2) {
  assert(side > 0);
}

double CarvedHull::solidShare() const {
  const auto solidVoxels = std::count_if(votes_.begin(), votes_.end(), [](uint8_t v) { return v < kCarvingVotes; });
  return static_cast<double>(solidVoxels) / static_cast<double>(votes_.size());
}

void CarvedHull::carve(const std::vector<pnt>& frames, const std::vector<int32_t>& indices, const StreamShape& shape) {
  const std::vector<int32_t> order = carvingOrder(indices);
  for (std::size_t first = 0; first < order.size(); first += kFramesPerBatch) {
    const std::size_t count = std::min(kFramesPerBatch, order.size() - first);
    // The trees are read here, on the calling thread: their handles count
    // their users without locks, and a frame may stand in two bins.
    std::vector<std::optional<CarvingInput>> inputs(count);
    for (std::size_t n = 0; n < count; ++n) {
      const pnt& frame = frames.at(static_cast<std::size_t>(order[first + n]));
      pnt detection;
      if (!frame.find("detection", detection)) continue;
      const CameraPose pose = detectionPose(detection);
      if (poseIsFinite(pose)) inputs[n] = CarvingInput{&frame.child("data").rCa(), pose};
    }
    std::vector<std::optional<CarvingView>> views(count);
    parallelFor(static_cast<int32_t>(count), [&](int32_t n) {
      const std::optional<CarvingInput>& input = inputs[static_cast<std::size_t>(n)];
      if (!input) return;
      const PoseMatrix volumeMatrix = cubeFrameMatrix(shape.width, shape.height, input->pose, cube_);
      const LensModel lens = LensModel::ofPose(input->pose, shape.width);
      views[static_cast<std::size_t>(n)] =
          CarvingView{pageMask(*input->data, shape, input->pose, cubeOutline(volumeMatrix, lens)), volumeMatrix, lens};
    });
    for (const std::optional<CarvingView>& view : views) {
      if (!view) continue;
      ++views_;
      if (const std::optional<double> e = elevationOf(view->volumeMatrix, cube_))
        lowestElevation_ = std::min(lowestElevation_, *e);
    }
    parallelFor(side_, [&](int32_t k) {
      const double w = (k + 0.5) / side_;
      for (const std::optional<CarvingView>& view : views) {
        if (!view) continue;
        RowProjector row(*view, side_);
        for (int32_t j = 0; j < side_; ++j) {
          row.start(0.5 / side_, (j + 0.5) / side_, w);
          for (int32_t i = 0; i < side_; ++i) {
            const std::size_t at = index(i, j, k);
            if (votes_[at] >= kCarvingVotes) {
              row.skip();
              continue;
            }
            const PageClass seen = row.next();
            if (seen == PageClass::Page) ++votes_[at];
            if (seen != PageClass::OffPage && overPage_[at] < UINT16_MAX) ++overPage_[at];
          }
        }
      }
    });
  }
}

std::vector<int32_t> carvingOrder(const std::vector<int32_t>& indices) {
  int bits = 0;
  while ((std::size_t{1} << bits) < indices.size()) ++bits;
  std::vector<int32_t> order;
  order.reserve(indices.size());
  for (std::size_t i = 0; i < (std::size_t{1} << bits); ++i) {
    std::size_t at = 0;
    for (int b = 0; b < bits; ++b) at |= ((i >> b) & 1) << (bits - 1 - b);
    if (at < indices.size()) order.push_back(indices[at]);
  }
  return order;
}

std::vector<int32_t> binnedFrames(const AngleBins& bins) {
  std::vector<int32_t> indices;
  for (int32_t b = 0; b < kAngleBinCount; ++b) indices.insert(indices.end(), bins[b].begin(), bins[b].end());
  return indices;
}

}  // namespace quorel
