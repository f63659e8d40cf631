#include "detect/half_size.h"

#include <cassert>
#include <cmath>

#include "quorel/error.h"

namespace quorel {

using Imath::V2f;

namespace {

constexpr int kRefineIterations = 6;
constexpr float kRefineSettled = 0.01f;  // px: a step this small ends the iteration
constexpr double kSingular = 1e-6;       // det / trace^2 of A below this: one gradient direction
// Weights exp(-d^2 / (2 s^2)) with s = kRefineRadius / 2: the window's rim
// counts little, so that the edges of the neighbouring cells bias it little.
constexpr float kRefineWeightScale = kRefineRadius * kRefineRadius / 2.0f;
constexpr int kRefineSide = 2 * kRefineRadius + 1;  // pixels across the window

}  // namespace

void halveImage(const cImage<float>& src, cImage<float>& dst) {
  assert(src.width() >= 2 && src.height() >= 2 && &src != &dst);
  const int rows = src.height() / 2, cols = src.width() / 2;
  if (!dst.create(rows, cols)) raiseError("halveImage: allocation failed");
  for (int r = 0; r < rows; ++r) {
    const float* top = src[2 * r];
    const float* bottom = src[2 * r + 1];
    float* out = dst[r];
    for (int c = 0; c < cols; ++c)
      out[c] = 0.25f * (top[2 * c] + top[2 * c + 1] + bottom[2 * c] + bottom[2 * c + 1]);
  }
}

std::optional<V2f> refineXCorner(const cImage<float>& gray, V2f start, float maxShift) {
  V2f q = start;
  for (int iteration = 0; iteration < kRefineIterations; ++iteration) {
    const int cx = static_cast<int>(std::lround(q.x)), cy = static_cast<int>(std::lround(q.y));
    // Central differences reach one pixel beyond the window.
    if (cx - kRefineRadius < 1 || cy - kRefineRadius < 1 || cx + kRefineRadius >= gray.width() - 1 ||
        cy + kRefineRadius >= gray.height() - 1)
      return std::nullopt;
    // The normal equations of sum w (g . (p - q))^2: A q = b.
    double axx = 0, axy = 0, ayy = 0, bx = 0, by = 0;
    // The Gaussian weight is the product of a column's and a row's factor:
    // 2 x 15 exponentials per iteration instead of 15 x 15.
    double columnWeight[kRefineSide], rowWeight[kRefineSide];
    for (int k = 0; k < kRefineSide; ++k) {
      const double dx = cx - kRefineRadius + k - q.x, dy = cy - kRefineRadius + k - q.y;
      columnWeight[k] = std::exp(-dx * dx / kRefineWeightScale);
      rowWeight[k] = std::exp(-dy * dy / kRefineWeightScale);
    }
    for (int y = cy - kRefineRadius; y <= cy + kRefineRadius; ++y) {
      const float* row = gray[y];
      const float* above = gray[y - 1];
      const float* below = gray[y + 1];
      const double yWeight = rowWeight[y - cy + kRefineRadius];
      for (int x = cx - kRefineRadius; x <= cx + kRefineRadius; ++x) {
        const double gx = 0.5 * (row[x + 1] - row[x - 1]), gy = 0.5 * (below[x] - above[x]);
        const double w = yWeight * columnWeight[x - cx + kRefineRadius];
        const double wxx = w * gx * gx, wxy = w * gx * gy, wyy = w * gy * gy;
        axx += wxx, axy += wxy, ayy += wyy;
        bx += wxx * x + wxy * y;
        by += wxy * x + wyy * y;
      }
    }
    const double det = axx * ayy - axy * axy, trace = axx + ayy;
    // One gradient direction only (an edge, or nothing): no point to find.
    if (!(det > kSingular * trace * trace)) return std::nullopt;
    const V2f next(static_cast<float>((ayy * bx - axy * by) / det), static_cast<float>((axx * by - axy * bx) / det));
    const float step = (next - q).length();
    q = next;
    if ((q - start).length() > maxShift) return std::nullopt;
    if (step < kRefineSettled) break;
  }
  return q;
}

void refineCorners(std::vector<CornerCluster>& clusters, std::vector<V2f>& cornerPoints, const cImage<float>& gray,
                   int scale) {
  cornerPoints.clear();
  std::size_t kept = 0;
  for (CornerCluster& c : clusters) {
    const std::optional<V2f> at = refineXCorner(gray, scale == 1 ? c.position() : fullSizePosition(c.position()));
    if (!at) continue;
    const float count = static_cast<float>(c.count);
    c.sumX = at->x * count;
    c.sumY = at->y * count;
    clusters[kept++] = c;
    cornerPoints.push_back(*at);
  }
  clusters.resize(kept);
}

void cornersToFullSize(std::vector<CornerCluster>& clusters, std::vector<V2f>& cornerPoints,
                       const cImage<float>& gray) {
  refineCorners(clusters, cornerPoints, gray, 2);
}

}  // namespace quorel
