#include "app/status/coverage_ring.h"

#include <algorithm>
#include <cmath>

#include "quorel/numbers.h"

namespace quorel {

namespace {
// The ring's size as a part of the window's height, and its smallest
// usable outer radius, pixels.
constexpr float kOuterRadiusPerHeight = 0.08f;
constexpr float kInnerPerOuter = 0.7f;
constexpr float kSmallestOuterRadius = 20.0f;
constexpr float kCornerGap = 16.0f;  // pixels between the ring and the window's edges
}  // namespace

CoverageRing coverageOf(const AngleBins& bins, int32_t currentBin) {
  CoverageRing ring;
  for (int32_t b = 0; b < kAngleBinCount; ++b) ring.frames[static_cast<std::size_t>(b)] = static_cast<int32_t>(bins[b].size());
  ring.currentBin = currentBin >= 0 && currentBin < kAngleBinCount ? currentBin : -1;
  return ring;
}

BinFill fillOf(int32_t frames) {
  if (frames <= 0) return BinFill::Empty;
  return frames >= static_cast<int32_t>(AngleBins::kCapacity) ? BinFill::Full : BinFill::Partial;
}

std::optional<RingPlacement> ringPlacement(int32_t width, int32_t height, int32_t bottomMargin) {
  const float outer = kOuterRadiusPerHeight * static_cast<float>(height);
  if (outer < kSmallestOuterRadius || 2 * (outer + kCornerGap) > static_cast<float>(width) ||
      2 * (outer + kCornerGap) + static_cast<float>(bottomMargin) > static_cast<float>(height))
    return std::nullopt;
  RingPlacement ring;
  ring.centre = Imath::V2f(kCornerGap + outer, static_cast<float>(bottomMargin) + kCornerGap + outer);
  ring.outer = outer;
  ring.inner = kInnerPerOuter * outer;
  return ring;
}

Imath::V2f ringPoint(const RingPlacement& ring, float position, float radius) {
  // Clockwise from the top: y grows upwards in window coordinates.
  const float a = position / static_cast<float>(kAngleBinCount) * 2.0f * kPiF;
  return ring.centre + Imath::V2f(std::sin(a), std::cos(a)) * radius;
}

int32_t binAt(const RingPlacement& ring, const Imath::V2f& point) {
  const Imath::V2f d = point - ring.centre;
  const float r = d.length();
  if (r < ring.inner || r > ring.outer) return -1;
  float a = std::atan2(d.x, d.y);  // 0 at the top, clockwise
  if (a < 0) a += 2.0f * kPiF;
  const auto bin = static_cast<int32_t>(a / (2.0f * kPiF) * static_cast<float>(kAngleBinCount));
  return std::clamp(bin, 0, kAngleBinCount - 1);
}

}  // namespace quorel
