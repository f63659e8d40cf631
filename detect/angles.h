#pragma once
// Angle helpers of the corner and grid stages, in single precision (radians).

#include <cmath>

#include "detect/line_fit.h"
#include "quorel/numbers.h"

namespace quorel {

// t modulo pi, in [0, pi) for t above -4 pi.
inline float foldAngle(float t) {
  const float turns = (t + 4 * kPiF) / kPiF;
  return (turns - std::trunc(turns)) * kPiF;
}

// The difference d of two line directions folded to [-pi/2, pi/2).
inline float signedAngleDiff(float d) {
  const float turns = (d + kPiF / 2 + 4 * kPiF) / kPiF;
  return (turns - std::trunc(turns)) * kPiF - kPiF / 2;
}

// The smallest angle between two undirected lines, [0, pi/2].
inline float lineAngleDiff(float d) { return std::fabs(signedAngleDiff(d)); }

// u + v or u - v, whichever is longer: sums directions whose sign is arbitrary.
inline Imath::V2f alignedAdd(Imath::V2f u, Imath::V2f v) {
  const float px = u.x + v.x, py = u.y + v.y, mx = u.x - v.x, my = u.y - v.y;
  if (px * px + py * py > mx * mx + my * my) return {px, py};
  return {mx, my};
}

inline float angleOf(Imath::V2f v) { return std::atan2(v.y, v.x); }

}  // namespace quorel
