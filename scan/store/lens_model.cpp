#include "scan/store/lens_model.h"

#include <cmath>

namespace {
// Below this |k| the quadratic term is taken as 1e-4 (the root's textbook
// form divides by it).
constexpr double kSmallestLensTerm = 1e-4;
}  // namespace

LensInverse LensInverse::fromDetection(float centerX, float centerY, float centerFact, int width) {
  const float k = (centerFact - 0.5f) * -4.0f;
  LensInverse lens;
  lens.centerX = centerX;
  lens.centerY = centerY;
  lens.a = std::fabs(k) < kSmallestLensTerm ? kSmallestLensTerm : k;
  lens.b = 1.0 - k;
  lens.invWid = 2.0 / width;
  return lens;
}

Imath::V2d LensInverse::rawPixel(Imath::V2d q) const {
  const double xq = q[0] - centerX, yq = q[1] - centerY;
  const double r = std::sqrt(xq * xq + yq * yq) * invWid;
  const double f = 2.0 / (b + std::sqrt(b * b + 4.0 * a * r));
  return {xq * f + centerX, yq * f + centerY};
}
