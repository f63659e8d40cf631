#include "scan/preview/coarse_page_evidence.h"

#include <algorithm>
#include <cmath>

#include "geometry/lens_model.h"
#include "geometry/matrix4.h"
#include "geometry/pose_matrix.h"
#include "quorel/tree.h"

namespace quorel {

namespace {

// Beyond any frame: a region seen this far out is not looked for.
constexpr double kFarPixel = 1e6;
// Pixels classed round the region's outline: the rounding of a voxel's
// pixel, and the mask's own guard of a pixel.
constexpr int32_t kSparePixels = 2;

// The pixels of a frame of `shape` seen through `pose` that `region` of
// `cube` covers; none when a corner lies behind the camera or far beyond
// the frame.
std::optional<PixelRect> regionOutline(const StreamShape& shape, const CameraPose& pose, const CubePlacement& cube,
                                       const VolumeBox& region) {
  const PoseMatrix m = cubeFrameMatrix(shape.width, shape.height, pose, cube);
  const LensModel lens = LensModel::ofPose(pose, shape.width);
  Imath::V2d lo(INFINITY, INFINITY), hi(-INFINITY, -INFINITY);
  for (int corner = 0; corner < 8; ++corner) {
    const double u = (corner & 1) != 0 ? region.hi.x : region.lo.x;
    const double v = (corner & 2) != 0 ? region.hi.y : region.lo.y;
    const double w = (corner & 4) != 0 ? region.hi.z : region.lo.z;
    if (!(transform(m.product(), {u, v, w, 1})[3] > 0)) return std::nullopt;
    const Imath::V2d p = lens.rawPixel(m.project(u, v, w));
    if (!(std::fabs(p.x) < kFarPixel && std::fabs(p.y) < kFarPixel)) return std::nullopt;
    lo = Imath::V2d(std::min(lo.x, p.x), std::min(lo.y, p.y));
    hi = Imath::V2d(std::max(hi.x, p.x), std::max(hi.y, p.y));
  }
  return PixelRect{static_cast<int32_t>(std::floor(lo.x)) - kSparePixels,
                   static_cast<int32_t>(std::floor(lo.y)) - kSparePixels,
                   static_cast<int32_t>(std::ceil(hi.x)) + kSparePixels + 1,
                   static_cast<int32_t>(std::ceil(hi.y)) + kSparePixels + 1};
}

}  // namespace

int32_t sightStep(const StreamShape& shape, int32_t mostWidth) {
  const int32_t least = std::max(1, (shape.width + std::max(mostWidth, 1) - 1) / std::max(mostWidth, 1));
  for (int32_t step = least; step <= shape.width / 2; ++step) {
    if (shape.width % step != 0 || shape.height % step != 0) continue;
    const int32_t width = shape.width / step, height = shape.height / step;
    if ((width - height) % 2 == 0 && (!shape.yuyv || width % 2 == 0)) return step;
  }
  return 1;
}

ScaledFrame scaledFrame(const cArray& samples, const StreamShape& shape, const CameraPose& pose, int32_t step) {
  step = std::max(step, 1);
  const StreamShape scaled{shape.width / step, shape.height / step, shape.yuyv};
  ScaledFrame frame{scaled, cArray(tUshort, scaled.width, scaled.height, 1), pose};
  frame.pose.centerX = pose.centerX / step;
  frame.pose.centerY = pose.centerY / step;
  const uint16_t* in = samples.as<uint16_t>();
  uint16_t* out = frame.samples.as<uint16_t>();
  const auto fullWidth = static_cast<std::size_t>(shape.width);
  for (int32_t y = 0; y < scaled.height; ++y) {
    const uint16_t* row = in + static_cast<std::size_t>(y) * static_cast<std::size_t>(step) * fullWidth;
    for (int32_t x = 0; x < scaled.width; ++x) {
      const auto at = static_cast<std::size_t>(x) * static_cast<std::size_t>(step);
      if (!scaled.yuyv) {
        *out++ = row[at];
        continue;
      }
      // Luma of the pixel taken, with the U (even pixels) or the V (odd
      // ones) of the pair it belongs to.
      const std::size_t pair = at & ~std::size_t{1};
      const uint16_t chroma = row[(x & 1) == 0 ? pair : pair + 1] & 0xff00;
      *out++ = static_cast<uint16_t>(chroma | (row[at] & 0x00ff));
    }
  }
  return frame;
}

std::optional<PreviewSight> CoarsePageEvidence::sight(const cArray& samples, const StreamShape& shape,
                                                   const CameraPose& pose, const CubePlacement& cube,
                                                   const VolumeBox& region) const {
  const ScaledFrame frame = scaledFrame(samples, shape, pose, sightStep(shape, mostWidth_));
  if (frame.shape.width < 2 || frame.shape.height < 2) return std::nullopt;
  const std::optional<PixelRect> outline = regionOutline(frame.shape, frame.pose, cube, region);
  if (!outline) return std::nullopt;
  PreviewSight sight{pageMask(frame.samples, frame.shape, frame.pose, cube.board, outline), frame.shape, frame.pose};
  return sight;
}

}  // namespace quorel
