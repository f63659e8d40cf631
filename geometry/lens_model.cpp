#include "geometry/lens_model.h"

#include <cmath>

namespace quorel {

namespace {

// Below this |k| the quadratic term is taken as 1e-4 (the root's textbook
// form divides by it).
constexpr double kSmallestLensTerm = 1e-4;

double radiusOf(double dx, double dy) { return std::sqrt(dx * dx + dy * dy); }

}  // namespace

float lensCoefficient(float centerFact) { return (centerFact - 0.5f) * -4.0f; }

LensModel::LensModel(double centerX, double centerY, float centerFact, int width, double square, double division)
    : centerX_(centerX),
      centerY_(centerY),
      k_(lensCoefficient(centerFact)),
      width_(width),
      square_(square),
      division_(division) {}

LensModel LensModel::ofFrame(int width, int height, float centerFact, double square, double division) {
  const Imath::V2d centre = frameCentre(width, height);
  return LensModel(centre.x, centre.y, centerFact, width, square, division);
}

LensModel LensModel::ofPose(const CameraPose& pose, int width) {
  return LensModel(static_cast<float>(pose.centerX), static_cast<float>(pose.centerY),
                   static_cast<float>(pose.centerFact), width, static_cast<float>(pose.lensSquare),
                   static_cast<float>(pose.lensDivision));
}

Imath::V2d LensModel::frameCentre(int width, int height) { return {width * 0.5, height * 0.5}; }

Imath::V2d LensModel::correctedPixel(Imath::V2d raw) const {
  const double dx = raw.x - centerX_, dy = raw.y - centerY_;
  const double scale = scaleAt(radiusOf(dx, dy));
  return {centerX_ + dx * scale, centerY_ + dy * scale};
}

double LensModel::a() const { return std::fabs(k_) < kSmallestLensTerm ? kSmallestLensTerm : k_; }

Imath::V2d LensModel::rawPixel(Imath::V2d corrected) const {
  const double xq = corrected.x - centerX_, yq = corrected.y - centerY_;
  const double f = rawFactor(radiusOf(xq, yq));
  return {xq * f + centerX_, yq * f + centerY_};
}

double LensModel::polishedFactor(double r) const {
  const double b = 1.0 - k_;
  if (r == 0) return 1.0 / b;  // the centre stays where it is, whatever the terms
  // The quadratic part's a; without a division term the one-term model's
  // (a(): never 0, the first form of its root divides by it).
  const double k = k_ - r * division_;
  const double a = division_ == 0 ? this->a() : k;
  const double disc = b * b + 4.0 * a * r;
  // A pincushion's quadratic may have no root: its Newton steps start at the centre's scale.
  double rho = r * (disc >= 0 ? 2.0 / (b + std::sqrt(disc)) : 1.0 / b);
  for (int step = 0; step < kSquareNewtonSteps; ++step) {
    const double value = ((square_ * rho + k) * rho + b) * rho - r;
    const double slope = (3 * square_ * rho + 2 * k) * rho + b;
    rho -= value / slope;
  }
  return rho / r;
}

}  // namespace quorel
