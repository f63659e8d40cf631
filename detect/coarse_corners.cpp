#include "detect/coarse_corners.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "detect/corner_lattice.h"
#include "detect/half_size.h"
#include "geometry/matrix4.h"
#include "quorel/error.h"

namespace quorel {

using Imath::V2f;

namespace {

// Saddle strength Ixy^2 - Ixx Iyy (grey levels^2 per quarter pixel^4) a
// corner must reach: a checkerboard corner between ink and paper, softened
// by the quarter size's 4 x 4 means, gives 6000 to 14000 on a sharp frame;
// the noise of a webcam's frame, shrunk, a few dozen. Tuned on the sharp,
// dim and noisy categories' frames.
constexpr float kMinSaddle = 2000;
// Ring radii in full-size pixels, the first that shows the pattern holds:
// 5 px keeps the ring inside the four cells round a corner down to cells
// of 12 px; 3 px serves smaller ones.
constexpr float kRingRadii[] = {5, 3};
// px: a quarter-size saddle lies within two full-size pixels of the corner;
// the refinement may move it this far.
constexpr float kCoarseMaxShift = 3;
constexpr int kQuarter = 4;  // full-size pixels per quarter-size pixel

// (cos, sin) of the ring's sample angles.
struct RingTable {
  V2f unit[kRingSamples];
  RingTable() {
    for (int k = 0; k < kRingSamples; ++k) {
      const double angle = 2 * kPi * k / kRingSamples;
      unit[k] = V2f(static_cast<float>(std::cos(angle)), static_cast<float>(std::sin(angle)));
    }
  }
};
const RingTable kRing;

// Bilinear grey level at (x, y); the caller keeps (x, y) one pixel inside.
float sampleAt(const cImage<float>& gray, float x, float y) {
  const int x0 = static_cast<int>(x), y0 = static_cast<int>(y);
  const float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
  const float* top = gray[y0];
  const float* bottom = gray[y0 + 1];
  const float upper = top[x0] + fx * (top[x0 + 1] - top[x0]);
  const float lower = bottom[x0] + fx * (bottom[x0 + 1] - bottom[x0]);
  return upper + fy * (lower - upper);
}

// saddle := Ixy^2 - Ixx Iyy of quarter where a saddle may be (Ixx Iyy <
// Ixy^2), else 0; 0 on the one-pixel rim.
void saddleStrength(const cImage<float>& quarter, cImage<float>& saddle) {
  const int rows = quarter.height(), cols = quarter.width();
  // Every pixel is written below: the buffer of the last frame is kept as it is.
  if (!saddle.create(rows, cols)) raiseError("coarseCorners: no memory for the saddle image");
  std::fill(saddle[0], saddle[0] + cols, 0.0f);
  std::fill(saddle[rows - 1], saddle[rows - 1] + cols, 0.0f);
  for (int r = 1; r + 1 < rows; ++r) {
    const float* above = quarter[r - 1];
    const float* row = quarter[r];
    const float* below = quarter[r + 1];
    float* out = saddle[r];
    out[0] = out[cols - 1] = 0;
    for (int c = 1; c + 1 < cols; ++c) {
      const float ixx = row[c - 1] - 2 * row[c] + row[c + 1];
      const float iyy = above[c] - 2 * row[c] + below[c];
      const float ixy = 0.25f * (below[c + 1] + above[c - 1] - below[c - 1] - above[c + 1]);
      out[c] = std::max(ixy * ixy - ixx * iyy, 0.0f);
    }
  }
}

// Offset of a parabola's vertex through (-1, a), (0, b), (1, c) from 0,
// within half a pixel.
float vertexOffset(float a, float b, float c) {
  const float curvature = a - 2 * b + c;
  if (!(curvature < 0)) return 0;
  return std::clamp(0.5f * (a - c) / curvature, -0.5f, 0.5f);
}

// candidates := the full-size positions of the saddle image's local maxima
// above kMinSaddle (ties go to the first in row order); false when there
// are more than kLatticeMaxCorners.
bool saddlePeaks(const cImage<float>& saddle, std::vector<V2f>& candidates) {
  candidates.clear();
  const int rows = saddle.height(), cols = saddle.width();
  for (int r = 1; r + 1 < rows; ++r) {
    const float* above = saddle[r - 1];
    const float* row = saddle[r];
    const float* below = saddle[r + 1];
    for (int c = 1; c + 1 < cols; ++c) {
      const float s = row[c];
      if (!(s > kMinSaddle)) continue;
      if (!(s > above[c - 1] && s > above[c] && s > above[c + 1] && s > row[c - 1] && s >= row[c + 1] &&
            s >= below[c - 1] && s >= below[c] && s >= below[c + 1]))
        continue;
      if (candidates.size() == kLatticeMaxCorners) return false;
      const V2f quarterAt(static_cast<float>(c) + vertexOffset(row[c - 1], s, row[c + 1]),
                          static_cast<float>(r) + vertexOffset(above[c], s, below[c]));
      // Quarter pixel x covers full-size pixels 4x .. 4x + 3.
      candidates.push_back(quarterAt * static_cast<float>(kQuarter) + V2f(1.5f, 1.5f));
    }
  }
  return true;
}

// ringDirections at the first radius of kRingRadii that shows the pattern.
bool directionsAt(const cImage<float>& gray, V2f at, V2f& dir1, V2f& dir2, bool throughCentre) {
  return std::any_of(std::begin(kRingRadii), std::end(kRingRadii),
                     [&](float radius) { return ringDirections(gray, at, radius, dir1, dir2, throughCentre); });
}

}  // namespace

float flatNoise(const cImage<float>& half) {
  // Half-size grey levels: the second difference along a row is 0 on flat
  // ground and on straight ramps, so its median over many pixels, most of
  // them inside cells, measures the noise alone.
  constexpr int kRowStep = 4;
  constexpr int kBins = 256;
  int histogram[kBins] = {};
  int count = 0;
  for (int r = 0; r < half.height(); r += kRowStep) {
    const float* row = half[r];
    for (int c = 1; c + 1 < half.width(); ++c) {
      const float d = std::fabs(row[c - 1] - 2 * row[c] + row[c + 1]);
      ++histogram[std::min(static_cast<int>(d * 4), kBins - 1)];
      ++count;
    }
  }
  int below = 0;
  for (int b = 0; b < kBins; ++b) {
    below += histogram[b];
    if (2 * below >= count) return static_cast<float>(b) / 4;
  }
  return kBins / 4.0f;
}

bool ringDirections(const cImage<float>& gray, V2f at, float radius, V2f& dir1, V2f& dir2, bool throughCentre) {
  if (!(at.x - radius >= 1 && at.y - radius >= 1 && at.x + radius < static_cast<float>(gray.width() - 2) &&
        at.y + radius < static_cast<float>(gray.height() - 2)))
    return false;
  float levels[kRingSamples];
  const V2f* unitAt = kRing.unit;
  float least = 0, most = 0;
  for (int k = 0; k < kRingSamples; ++k) {
    levels[k] = sampleAt(gray, at.x + radius * unitAt[k].x, at.y + radius * unitAt[k].y);
    least = k == 0 ? levels[k] : std::min(least, levels[k]);
    most = k == 0 ? levels[k] : std::max(most, levels[k]);
  }
  if (!(most - least >= kRingContrast)) return false;
  // Halfway between dark and light, where an edge's blur crosses: the mean
  // would move the crossings into the narrower of a slanted corner's sectors.
  const float mean = 0.5f * (least + most);
  V2f crossings[4];
  int found = 0;
  for (int k = 0; k < kRingSamples; ++k) {
    const int next = (k + 1) % kRingSamples;
    const float a = levels[k] - mean, b = levels[next] - mean;
    if ((a < 0) == (b < 0)) continue;
    if (found == 4) return false;
    // Where the levels cross the mean, on the chord between the two samples.
    const float t = a / (a - b);
    crossings[found++] = unitAt[k] + t * (unitAt[next] - unitAt[k]);
  }
  if (found != 4) return false;
  const V2f line1 = crossings[0] - crossings[2], line2 = crossings[1] - crossings[3];
  const float length1 = line1.length(), length2 = line2.length();
  // Opposite crossings of a line through the centre are a diameter apart.
  const float chord = 2 * std::cos(0.5f * kRingBend);
  if (throughCentre && !(length1 > chord && length2 > chord)) return false;
  dir1 = line1 / length1;
  dir2 = line2 / length2;
  return true;
}

void coarseCorners(const cImage<float>& gray, CoarseWork& work, std::vector<CornerCluster>& clusters,
                   std::vector<V2f>& cornerPoints) {
  clusters.clear();
  cornerPoints.clear();
  if (std::min(gray.width(), gray.height()) < kCoarseMinSide) return;
  halveImage(gray, work.half);
  halveImage(work.half, work.quarter);
  work.noise = flatNoise(work.half);
  if (work.noise > kCoarseMaxNoise) return;
  saddleStrength(work.quarter, work.saddle);
  if (!saddlePeaks(work.saddle, work.candidates)) return;
  for (const V2f& candidate : work.candidates) {
    V2f dir1, dir2;
    // The ring sees the pattern from the coarse position already: most
    // saddles of the scene end here, before the costlier refinement.
    if (!directionsAt(gray, candidate, dir1, dir2, false)) continue;
    const std::optional<V2f> at = refineXCorner(gray, candidate, kCoarseMaxShift);
    if (!at || !directionsAt(gray, *at, dir1, dir2, true)) continue;
    CornerCluster c;
    c.count = 1;
    c.sumX = at->x;
    c.sumY = at->y;
    c.dir1 = dir1;
    c.dir2 = dir2;
    clusters.push_back(c);
    cornerPoints.push_back(*at);
  }
}

}  // namespace quorel
