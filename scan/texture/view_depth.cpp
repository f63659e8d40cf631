/*
 * Builds a per-pixel depth buffer of a mesh seen through a pose, so that a surface point can be
 * tested for being hidden. The constructor projects each vertex once with viewPoint and draws
 * every triangle whose three corners lie ahead of the camera, keeping the smallest depth at each
 * pixel centre. Pixels no triangle covers stay at infinity. Once built, inFrame and sees test
 * projected points against the buffer.
 */
#include "scan/texture/view_depth.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quorel {

namespace {

// The pose model's near plane: nothing nearer the camera is drawn.
constexpr double kNearest = 1e-6;

// Twice the signed area of triangle a, b, p; its sign tells which side of line a-b p lies on. For
// a = (0,0), b = (1,0), p = (0,1) it is 1.
double edge(const Imath::V2d& a, const Imath::V2d& b, const Imath::V2d& p) {
  return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
}

}  // namespace

ViewPoint viewPoint(const PoseMatrix& matrix, const Imath::V3d& p) {
  const Vector4 clip = transform(matrix.product(), {p.x, p.y, p.z, 1});
  // The negated test also rejects a NaN w, which returns the default point with ahead false.
  if (!(clip[3] > kNearest)) return {};
  const std::array<double, 4>& viewport = matrix.viewport();
  // The perspective divide gives -1..1, mapped onto the viewport: with viewport (0, 0, 640, 480),
  // x 0 becomes 320.
  return {{(clip[0] / clip[3] + 1) * viewport[2] / 2 + viewport[0], (clip[1] / clip[3] + 1) * viewport[3] / 2 + viewport[1]},
          clip[3],
          true};
}

ViewDepth::ViewDepth(const PoseMatrix& matrix, int32_t width, int32_t height, std::span<const float> vertices,
                     std::span<const int32_t> triangles)
    : width_(width), height_(height),
      depth_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), std::numeric_limits<float>::infinity()) {
  // Each vertex is projected once and shared by every triangle that uses it; floats past the last
  // whole triple are ignored.
  std::vector<ViewPoint> seen(vertices.size() / 3);
  for (std::size_t v = 0; v < seen.size(); ++v)
    seen[v] = viewPoint(matrix, {vertices[3 * v], vertices[3 * v + 1], vertices[3 * v + 2]});
  // A trailing incomplete triple is skipped; indices are used unchecked, so each must be below
  // seen.size().
  for (std::size_t t = 0; t + 2 < triangles.size(); t += 3) {
    const ViewPoint& a = seen[static_cast<std::size_t>(triangles[t])];
    const ViewPoint& b = seen[static_cast<std::size_t>(triangles[t + 1])];
    const ViewPoint& c = seen[static_cast<std::size_t>(triangles[t + 2])];
    // A triangle with any corner not ahead is dropped whole, with no clipping.
    if (a.ahead && b.ahead && c.ahead) draw(a, b, c);
  }
}

// The pixels whose centres the triangle covers, either winding; depth
// interpolated as the perspective does (1 / depth is linear on the frame).
void ViewDepth::draw(const ViewPoint& a, const ViewPoint& b, const ViewPoint& c) {
  const double area = edge(a.pixel, b.pixel, c.pixel);
  // Zero, NaN and infinite areas all leave the buffer untouched.
  if (!(std::fabs(area) > 0) || !std::isfinite(area)) return;
  // Clamping before the casts keeps huge or infinite coordinates inside int32 range.
  const auto bound = [](double x, int32_t size) { return std::clamp(x, -1.0, static_cast<double>(size)); };
  // With a min x of 2.3 and a max x of 5.7, pixel columns 3 to 5 are visited.
  const auto x0 = static_cast<int32_t>(std::max(0.0, std::ceil(bound(std::min({a.pixel.x, b.pixel.x, c.pixel.x}), width_))));
  const auto x1 = static_cast<int32_t>(std::min(width_ - 1.0, std::floor(bound(std::max({a.pixel.x, b.pixel.x, c.pixel.x}), width_))));
  const auto y0 = static_cast<int32_t>(std::max(0.0, std::ceil(bound(std::min({a.pixel.y, b.pixel.y, c.pixel.y}), height_))));
  const auto y1 = static_cast<int32_t>(std::min(height_ - 1.0, std::floor(bound(std::max({a.pixel.y, b.pixel.y, c.pixel.y}), height_))));
  const double ia = 1 / a.depth, ib = 1 / b.depth, ic = 1 / c.depth;
  for (int32_t y = y0; y <= y1; ++y)
    for (int32_t x = x0; x <= x1; ++x) {
      const Imath::V2d p(x, y);
      // Dividing by the signed area makes all three weights non-negative inside the triangle,
      // whatever its winding.
      const double wa = edge(b.pixel, c.pixel, p) / area, wb = edge(c.pixel, a.pixel, p) / area;
      const double wc = 1 - wa - wb;
      // Weights of exactly 0 pass, so a pixel on a shared edge may be written by both triangles;
      // the min keeps that harmless.
      if (wa < 0 || wb < 0 || wc < 0) continue;
      float& d = depth_[static_cast<std::size_t>(y) * width_ + x];
      // With corner depths 1 and 3 and weights 0.5 each, 1 / (0.5 + 0.5/3) gives 1.5, not the
      // linear 2.
      d = std::min(d, static_cast<float>(1 / (wa * ia + wb * ib + wc * ic)));
    }
}

bool ViewDepth::inFrame(const ViewPoint& seen) const {
  // The half-pixel margins keep lround in sees within 0..width-1: x = width - 0.5 would round to
  // width and is excluded.
  return seen.ahead && seen.pixel.x >= -0.5 && seen.pixel.x < width_ - 0.5 && seen.pixel.y >= -0.5 &&
         seen.pixel.y < height_ - 0.5;
}

bool ViewDepth::sees(const ViewPoint& seen, double tolerance) const {
  if (!inFrame(seen)) return false;
  const auto x = static_cast<int32_t>(std::lround(seen.pixel.x)), y = static_cast<int32_t>(std::lround(seen.pixel.y));
  // The tolerance lets a point on the nearest surface pass even though the interpolated depth
  // stored at the pixel centre may be slightly smaller.
  return seen.depth <= depthAt(x, y) + tolerance;
}

}  // namespace quorel
