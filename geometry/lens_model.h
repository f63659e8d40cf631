#pragma once
// The detection's radial lens model, both ways, in frame pixels.
//
// Forward: a raw camera pixel q becomes the lens-corrected pixel, the one
// the pose model (pose_matrix.h) projects the page to:
//   centre + (q - centre) ((1 - k) + k rho),  rho = |q - centre| 2 / width,
// with k = (centerFact - 0.5) * -4 in single precision (lensCoefficient).
// centerFact 0.5 (k = 0) is no distortion; below 0.5 (k > 0) the scale grows
// towards the edges, which straightens a barrel lens's grid.
//
// Inverse: for a corrected pixel p at radius r = |p - centre| 2 / width the
// raw radius solves a rho^2 + b rho = r (a = k, b = 1 - k), so the raw pixel
// is centre + (p - centre) f with
//   f = (-b + sqrt(b^2 + 4 a r)) / (2 a r) = 2 / (b + sqrt(b^2 + 4 a r)).
// The second form is the same number without the cancellation of the first
// for a small a or r (and is 1 / b at the centre itself). The shader of the
// back-projection evaluates the same expression from a(), b() and invWid().

#include <Imath/ImathVec.h>

#include "geometry/camera_pose.h"

namespace quorel {

// k of a lens factor.
float lensCoefficient(float centerFact);

class LensModel {
 public:
  // The lens of factor centerFact about (centerX, centerY), pixels, for
  // frames `width` pixels wide.
  LensModel(double centerX, double centerY, float centerFact, int width);
  // About the exact middle of a width x height frame (frameCentre): the
  // lens the pose fit corrects the corners with.
  static LensModel ofFrame(int width, int height, float centerFact);
  // The lens a pose states (centerX, centerY, centerFact; as a detection
  // map stores them) for frames `width` pixels wide.
  static LensModel ofPose(const CameraPose& pose, int width);
  // (width / 2, height / 2) in halves, not rounded.
  static Imath::V2d frameCentre(int width, int height);

  // The forward scale (1 - k) + k rho of a raw pixel `radius` pixels from
  // the centre. Inline: the pose fit takes it for every corner of every
  // lens factor it tries.
  double scaleAt(double radius) const { return radius * k_ * 2 / width_ + (1.0 - k_); }
  // The forward map.
  Imath::V2d correctedPixel(Imath::V2d raw) const;
  // The inverse map; not finite when the model has no real root there
  // (k far outside the detection's range).
  Imath::V2d rawPixel(Imath::V2d corrected) const;

  double centerX() const { return centerX_; }
  double centerY() const { return centerY_; }
  // The terms of the inverse: a = k, or 1e-4 when |k| < 1e-4 (the root's
  // first form divides by it); b = 1 - k; invWid = 2 / width.
  double a() const;
  double b() const { return 1.0 - k_; }
  double invWid() const { return 2.0 / width_; }

 private:
  double centerX_, centerY_;
  float k_;
  double width_;
};

}  // namespace quorel
