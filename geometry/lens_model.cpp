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

LensModel::LensModel(double centerX, double centerY, float centerFact, int width)
    : centerX_(centerX), centerY_(centerY), k_(lensCoefficient(centerFact)), width_(width) {}

LensModel LensModel::ofFrame(int width, int height, float centerFact) {
  const Imath::V2d centre = frameCentre(width, height);
  return LensModel(centre.x, centre.y, centerFact, width);
}

LensModel LensModel::ofPose(const CameraPose& pose, int width) {
  return LensModel(static_cast<float>(pose.centerX), static_cast<float>(pose.centerY),
                   static_cast<float>(pose.centerFact), width);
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
  const double r = radiusOf(xq, yq) * invWid();
  const double a = this->a(), b = this->b();
  const double f = 2.0 / (b + std::sqrt(b * b + 4.0 * a * r));
  return {xq * f + centerX_, yq * f + centerY_};
}

}  // namespace quorel
