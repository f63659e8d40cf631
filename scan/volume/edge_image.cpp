#include "scan/volume/edge_image.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace quorel {

namespace {

// Canny thresholds of the two passes: faint and strong edges both count,
// strong ones twice.
constexpr double kFaintLow = 50, kFaintHigh = 300;
constexpr double kStrongLow = 105, kStrongHigh = 735;
constexpr int kAperture = 3;
// Row filter weights: a thin line stays, a broad edge band is damped.
constexpr float kNearWeight = 0.2f, kFarWeight = 0.3f;
constexpr float kByteScale = 0.003921569f;  // 1 / 255
// The printed grid's segments run from these page columns and rows to one
// beyond them: the whole (columns + 1) x (rows + 1) squares of the board.
constexpr int kFirstLine = -1;  // the board's outer edges lie a cell beyond its corners

bool finite(Imath::V2d p) { return std::isfinite(p[0]) && std::isfinite(p[1]); }

// Liang-Barsky: the part of start -> end inside [0, w] x [0, h]; false when
// none.
bool clipToImage(Imath::V2d& start, Imath::V2d& end, double w, double h) {
  double t0 = 0, t1 = 1;
  const double d[2] = {end[0] - start[0], end[1] - start[1]};
  const double low[2] = {0, 0}, high[2] = {w, h};
  for (int axis = 0; axis < 2; ++axis) {
    for (const double sign : {-1.0, 1.0}) {
      const double p = sign * d[axis];
      const double q = sign < 0 ? start[axis] - low[axis] : high[axis] - start[axis];
      if (p == 0) {
        if (q < 0) return false;
        continue;
      }
      const double t = q / p;
      if (p < 0)
        t0 = std::max(t0, t);
      else
        t1 = std::min(t1, t);
    }
  }
  if (t0 > t1) return false;
  const Imath::V2d s = start;
  start = {s[0] + d[0] * t0, s[1] + d[1] * t0};
  end = {s[0] + d[0] * t1, s[1] + d[1] * t1};
  return true;
}

}  // namespace

void eraseSegment(cImage<short>& edges, Imath::V2d start, Imath::V2d end) {
  if (!finite(start) || !finite(end)) return;
  const int32_t w = edges.width(), h = edges.height();
  // Segments that are long or lie far off the image are clipped first, so
  // the steps stay few and every point fits an int.
  const double diagonal = std::hypot(static_cast<double>(w), static_cast<double>(h));
  const auto nearImage = [&](Imath::V2d p) {
    return p[0] >= -diagonal && p[0] <= w + diagonal && p[1] >= -diagonal && p[1] <= h + diagonal;
  };
  const bool unbounded =
      std::hypot(end[0] - start[0], end[1] - start[1]) > diagonal || !nearImage(start) || !nearImage(end);
  if (unbounded && !clipToImage(start, end, w, h)) return;
  const double dx = end[0] - start[0], dy = end[1] - start[1];
  const auto n = static_cast<int32_t>(std::max(std::fabs(dx), std::fabs(dy)));
  for (int32_t l = 0; l < n; ++l) {
    const auto x = static_cast<int32_t>(start[0] + dx * l / n);
    const auto y = static_cast<int32_t>(start[1] + dy * l / n);
    if (x > 0 && y > 0 && x < w - 2 && y < h - 2) {
      *edges(x, y) = 0;
      *edges(x + 1, y) = 0;
      *edges(x, y + 1) = 0;
      *edges(x + 1, y + 1) = 0;
    }
  }
}

void eraseGridLines(cImage<short>& edges, const PoseMatrix& pose, const LensModel& lens, const BoardSize& board) {
  const auto seen = [&](int c, int r) { return lens.rawPixel(pose.project(c, r, 0)); };
  for (int r = kFirstLine; r <= board.rows; ++r)
    for (int c = kFirstLine; c <= board.columns; ++c) {
      const Imath::V2d p = seen(c, r);
      eraseSegment(edges, p, seen(c + 1, r));
      eraseSegment(edges, p, seen(c, r + 1));
    }
}

void filterEdgeRows(const cImage<short>& edges, cImage<float>& filtered) {
  const int32_t w = edges.width(), h = edges.height();
  filtered.create(h, w);
  const auto at = [w](const short* row, int32_t x) { return x >= 0 && x < w ? static_cast<float>(row[x]) : 0.0f; };
  for (int32_t y = 0; y < h; ++y) {
    const short* e = edges[y];
    float* f = filtered[y];
    for (int32_t x = 0; x < w; ++x) {
      const float value = at(e, x) - kNearWeight * (at(e, x - 1) + at(e, x + 1)) -
                          kFarWeight * (at(e, x - 2) + at(e, x + 2));
      f[x] = value * kByteScale;
    }
    f[0] = 0;
    f[w - 1] = 0;
  }
  std::fill(filtered[0], filtered[0] + w, 0.0f);
  std::fill(filtered[h - 1], filtered[h - 1] + w, 0.0f);
}

const cImage<float>& EdgeImageMaker::make(const cArray& samples, int32_t width, int32_t height, bool yuyv,
                                          const PoseMatrix& pose, const LensModel& lens, const BoardSize& board) {
  assert(samples.type == tUshort && samples.nx == width && samples.ny == height);
  gray_.create(height, width);
  edges_.create(height, width);
  strongEdges_.create(height, width);
  const uint16_t* in = samples.as<uint16_t>();
  short* g = gray_.dataPtr();
  for (int64_t i = 0; i < gray_.size(); ++i)
    g[i] = static_cast<short>(yuyv ? (in[i] & 0xff) : static_cast<int32_t>(in[i]) - 0x8000);
  canny16(gray_, edges_, kFaintLow, kFaintHigh, kAperture, work_);
  canny16(gray_, strongEdges_, kStrongLow, kStrongHigh, kAperture, work_);
  edges_ += strongEdges_;
  eraseGridLines(edges_, pose, lens, board);
  filterEdgeRows(edges_, filtered_);
  return filtered_;
}

}  // namespace quorel
