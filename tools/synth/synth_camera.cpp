#include "tools/synth/synth_camera.h"

#include <algorithm>
#include <cmath>

#include "quorel/error.h"

namespace quorel {

namespace synth {
namespace {

// Below this sine of the angle between up and the view they count as parallel.
constexpr double kParallelEpsilon = 1e-9;
// Below this |sin beta| the outer and inner turns about z are one turn.
constexpr double kGimbalEpsilon = 1e-12;

}  // namespace

SynthCamera::SynthCamera(int width, int height, double angleDegrees, double lensFactor, const V3d& position,
                         const V3d& target, const V3d& up, double rollDegrees, double barrel)
    : width_(width),
      height_(height),
      angle_(angleDegrees),
      lensFactor_(lensFactor),
      barrel_(barrel),
      position_(position) {
  if (width <= 0 || height <= 0) raiseError("synth camera: frame size %d x %d is not positive", width, height);
  if (!(angleDegrees > 0.0 && angleDegrees < 180.0))
    raiseError("synth camera: field of view %g is not in (0, 180)", angleDegrees);
  if (!std::isfinite(lensFactor)) raiseError("synth camera: lens factor is not finite");
  if (!std::isfinite(rollDegrees)) raiseError("synth camera: roll is not finite");
  if (!std::isfinite(barrel)) raiseError("synth camera: barrel is not finite");
  const V3d view = target - position;
  if (!(view.length() > 0.0) || !std::isfinite(view.length())) raiseError("synth camera: target equals the position");

  lensK_ = (lensFactor - 0.5) * -4.0;
  focal_ = (width * 0.5) / std::tan(angleDegrees * 0.5 * kDegree);
  // The system's square viewport: trunc(-(w - h) / 2) is its top row.
  const double viewportY = std::trunc((width - height) * -0.5);
  principal_ = V2d(width * 0.5, viewportY + width * 0.5);
  lensCentre_ = V2d(width * 0.5, height * 0.5);

  forward_ = view.normalized();
  V3d right = forward_.cross(up);
  if (!(right.length() > kParallelEpsilon * up.length()))
    raiseError("synth camera: the up direction is along the view");
  right.normalize();
  const V3d down = forward_.cross(right);
  const double c = std::cos(rollDegrees * kDegree), s = std::sin(rollDegrees * kDegree);
  right_ = right * c + down * s;
  down_ = down * c - right * s;
}

double SynthCamera::straightenedRadius(double raw) const {
  const double x = raw / focal_;
  return raw / (1.0 + barrel_ * x * x);
}

std::optional<double> SynthCamera::barrelRadius(double straightened) const {
  // u = x / (1 + barrel x^2) in focal units: barrel u x^2 - x + u = 0, the
  // root that tends to u as barrel -> 0, in the form that does not cancel.
  const double u = straightened / focal_;
  const double disc = 1.0 - 4.0 * barrel_ * u * u;
  if (!(disc >= 0.0)) return std::nullopt;
  return 2.0 * straightened / (1.0 + std::sqrt(disc));
}

V2d SynthCamera::correctLens(const V2d& raw) const {
  V2d offset = raw - lensCentre_;
  const double r = offset.length();
  if (barrel_ != 0.0 && r > 0.0) offset *= straightenedRadius(r) / r;
  return lensCentre_ + offset * ((1.0 - lensK_) + lensK_ * offset.length() * 2.0 / width_);
}

std::optional<V2d> SynthCamera::distortLens(const V2d& corrected) const {
  const V2d offset = corrected - lensCentre_;
  const double rp = offset.length();
  if (rp == 0.0) return corrected;
  // rp = rq ((1 - k) + 2 k rq / w): the root that tends to rp as k -> 0,
  // in the form that does not cancel.
  const double a = 1.0 - lensK_;
  const double disc = a * a + 8.0 * lensK_ * rp / width_;
  if (disc < 0.0) return std::nullopt;
  const double denom = a + std::sqrt(disc);
  if (!(denom > 0.0)) return std::nullopt;
  const double rq = 2.0 * rp / denom;
  if (barrel_ == 0.0) return lensCentre_ + offset * (rq / rp);
  const std::optional<double> raw = barrelRadius(rq);
  if (!raw) return std::nullopt;
  return lensCentre_ + offset * (*raw / rp);
}

V3d SynthCamera::rayDirection(const V2d& raw) const {
  const V2d p = correctLens(raw);
  return forward_ + right_ * ((p.x - principal_.x) / focal_) + down_ * ((p.y - principal_.y) / focal_);
}

std::optional<V2d> SynthCamera::project(const V3d& point) const {
  const V3d v = point - position_;
  const double depth = v.dot(forward_);
  if (!(depth > 0.0)) return std::nullopt;
  const V2d corrected(principal_.x + focal_ * v.dot(right_) / depth, principal_.y + focal_ * v.dot(down_) / depth);
  return distortLens(corrected);
}

CameraPose SynthCamera::detectionPose() const {
  if (!(forward_.z < 0.0)) raiseError("synth camera: the viewing axis does not meet the page");
  // The detection's model-view maps a page point to (right, down, -forward)
  // eye coordinates as translate(0,0,tz) Rz(gamma) Rx(beta) Rz(alpha)
  // scale(1,-1,1) translate(tx,ty,0). Its rotation R is the camera's axes
  // with the y column negated (undoing the mirror); Z-X-Z angles follow.
  const double r00 = right_.x, r02 = right_.z;
  const double r10 = down_.x, r12 = down_.z;
  const double r20 = -forward_.x, r21 = forward_.y, r22 = -forward_.z;

  CameraPose pose;
  pose.angle = angle_;
  pose.scaleX = 1;
  pose.scaleY = -1;
  pose.centerFact = lensFactor_;
  pose.centerX = lensCentre_.x;
  pose.centerY = lensCentre_.y;
  pose.beta = std::acos(std::clamp(r22, -1.0, 1.0));
  if (std::sqrt(r20 * r20 + r21 * r21) > kGimbalEpsilon) {
    pose.alpha = std::atan2(r20, r21);
    pose.gamma = std::atan2(r02, -r12);
  } else {
    pose.alpha = 0.0;
    pose.gamma = std::atan2(r10, r00);
  }
  // The page origin shifted by (tx, ty) lies on the viewing axis at depth
  // -tz: solve position + (-tz) forward = (-tx, -ty, 0).
  pose.translateZ = position_.z / forward_.z;
  pose.translateX = -position_.x + pose.translateZ * forward_.x;
  pose.translateY = -position_.y + pose.translateZ * forward_.y;
  return pose;
}

}  // namespace synth

}  // namespace quorel
