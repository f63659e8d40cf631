/*
 * Holds one frame's viewport, projection and model-view, keeps their product current and inverts
 * it lazily, to project page points to window pixels and back. Every setter and operation calls
 * productChanged, which recomputes the product and marks the inverse stale. inverse() then inverts
 * once and caches the result or its failure.
 */
#include "geometry/pose_matrix.h"

#include <cmath>

namespace quorel {

using Imath::V2d;
using Imath::V3d;

namespace {
constexpr double kParallelRay = 1e-12;  // relative depth difference of a parallel ray
}  // namespace

PoseMatrix::PoseMatrix()
    : projection_(identityMatrix()),
      modelView_(identityMatrix()),
      product_(identityMatrix()),
      inverse_(identityMatrix()) {}

PoseMatrix PoseMatrix::forFrame(int width, int height, const CameraPose& pose) {
  auto f = [](double v) { return static_cast<float>(v); };
  PoseMatrix m;
  // The viewport is a square, w x w, centred vertically: a 640 x 480 frame gives vy = -80, so the
  // frame's rows 0..480 sit in its middle.
  const double vy = std::trunc((width - height) * -0.5);
  m.setViewport(0, vy, width, width);
  Matrix4 projection = identityMatrix();
  perspectiveMulFixed(projection, f(pose.angle));
  m.setProjection(projection);
  Matrix4 mv = identityMatrix();
  // On a point these act from last to first: the page shift, the scale, alpha about z, beta about
  // x, gamma about z, then translateZ.
  translateMul(mv, 0, 0, f(pose.translateZ));
  rotateMul(mv, f(degrees(f(pose.gamma))), 0, 0, 1);
  rotateMul(mv, f(degrees(f(pose.beta))), 1, 0, 0);
  rotateMul(mv, f(degrees(f(pose.alpha))), 0, 0, 1);
  scaleMul(mv, f(pose.scaleX), f(pose.scaleY), 1);
  translateMul(mv, f(pose.translateX), f(pose.translateY), 0);
  m.setModelView(mv);
  return m;
}

void PoseMatrix::setViewport(double x, double y, double width, double height) { viewport_ = {x, y, width, height}; }

void PoseMatrix::setProjection(const Matrix4& projection) {
  projection_ = projection;
  productChanged();
}

void PoseMatrix::setModelView(const Matrix4& modelView) {
  modelView_ = modelView;
  productChanged();
}

void PoseMatrix::scale(float sx, float sy, float sz) {
  scaleMul(modelView_, sx, sy, sz);
  productChanged();
}

void PoseMatrix::translate(float tx, float ty, float tz) {
  translateMul(modelView_, tx, ty, tz);
  productChanged();
}

void PoseMatrix::rotateMatrix(float angle, float x, float y, float z) {
  rotateMul(modelView_, angle, x, y, z);
  productChanged();
}

void PoseMatrix::productChanged() {
  product_ = multiply(projection_, modelView_);
  inverseValid_ = false;
}

const Matrix4* PoseMatrix::inverse() {
  if (!inverseValid_) {
    // The failure is cached too, so a singular product is not inverted again on each call.
    singular_ = !invertMatrix(product_, inverse_);
    inverseValid_ = true;
  }
  return singular_ ? nullptr : &inverse_;
}

V2d PoseMatrix::project(double x, double y, double z) const {
  const Vector4 p = transform(product_, {x, y, z, 1});
  // After the division by W, normalised -1..1 spans the viewport, and normalised 0 lands at its
  // centre.
  return {viewport_[0] + viewport_[2] * (1 + p[0] / p[3]) / 2, viewport_[1] + viewport_[3] * (1 + p[1] / p[3]) / 2};
}

std::optional<V3d> PoseMatrix::unprojectToBoard(double windowX, double windowY) {
  const Matrix4* inv = inverse();
  if (inv == nullptr) return std::nullopt;
  // Normalised z -1 and 1 are the near and far planes; their unprojections bound the viewing ray.
  const double nx = 2 * (windowX - viewport_[0]) / viewport_[2] - 1;
  const double ny = 2 * (windowY - viewport_[1]) / viewport_[3] - 1;
  Vector4 a = transform(*inv, {nx, ny, -1, 1});
  Vector4 b = transform(*inv, {nx, ny, 1, 1});
  for (Vector4* v : {&a, &b}) {
    const double w = (*v)[3];
    if (w != 0)
      for (double& c : *v) c /= w;
  }
  // A ray whose ends differ in page depth only by rounding runs parallel to the page.
  const double dz = b[2] - a[2];
  if (!(std::fabs(dz) > kParallelRay * (std::fabs(a[2]) + std::fabs(b[2])))) return std::nullopt;
  // t is where page z reaches 0. It may fall outside 0..1, beyond either plane.
  const double t = -a[2] / dz;
  const V3d p{a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1]), 0};
  if (!std::isfinite(p[0]) || !std::isfinite(p[1])) return std::nullopt;
  return p;
}

}  // namespace quorel
