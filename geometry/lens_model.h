#pragma once
// The detection's radial lens model, both ways, in frame pixels.
//
// Forward: a raw camera pixel q becomes the lens-corrected pixel, the one
// the pose model (pose_matrix.h) projects the page to:
//   centre + (q - centre) ((1 - k) + k rho + s rho^2) / (1 + d rho^2),
//   rho = |q - centre| 2 / width,
// with k = (centerFact - 0.5) * -4 in single precision (lensCoefficient),
// s the square term (CameraPose::lensSquare) and d the division term
// (CameraPose::lensDivision), both 0 unless a strong lens needed them.
// centerFact 0.5 and s = d = 0 (k = 0) is no distortion; below 0.5 (k > 0)
// the scale grows towards the edges, which straightens a barrel lens's
// grid; s bends that growth for a lens one term cannot straighten; d < 0
// lets it grow without bound towards rho = 1 / sqrt(-d), as a wide-angle
// lens's (110 degrees and more) does at the frame's edges, which no
// polynomial of the radius follows there. With d = 0 the division is by 1
// exactly: the scale is that of the two terms bit for bit.
//
// Inverse: for a corrected pixel p at radius r = |p - centre| 2 / width the
// raw radius solves a rho^2 + b rho = r (a = k, b = 1 - k), so the raw pixel
// is centre + (p - centre) f with
//   f = (-b + sqrt(b^2 + 4 a r)) / (2 a r) = 2 / (b + sqrt(b^2 + 4 a r)).
// The second form is the same number without the cancellation of the first
// for a small a or r (and is 1 / b at the centre itself). The shader of the
// back-projection evaluates the same expression from a(), b() and invWid().
// With a square or division term the raw radius solves
//   s rho^3 + (k - r d) rho^2 + b rho = r:
// the root of its quadratic part (exact for s = 0) is polished by
// kSquareNewtonSteps Newton steps (the shader takes the same steps from
// square() and division()).

#include <Imath/ImathVec.h>

#include <cmath>

#include "geometry/camera_pose.h"

namespace quorel {

// k of a lens factor.
float lensCoefficient(float centerFact);

// The Newton steps of the inverse with a square term: from the quadratic's
// root they reach 1e-9 px to the frame's corners for the terms real lenses
// take (|s| up to about 0.3; four steps left 6e-7 px there).
inline constexpr int kSquareNewtonSteps = 6;
// The largest |s| a detection may state; a stored one beyond it is refused.
inline constexpr double kMostLensSquare = 1;
// The division terms a detection may state, d in kLeastLensDivision ..
// kMostLensDivision: from a barrel that grows without bound just beyond the
// frame's corners (1 + d rho^2 = 0 at rho = 1.29, a 4:3 frame's corner
// being at 1.25) to a mild pincushion; a stored one outside is refused.
inline constexpr double kLeastLensDivision = -0.6, kMostLensDivision = 0.3;

class LensModel {
 public:
  // The lens of factor centerFact, square term `square` and division term
  // `division` about (centerX, centerY), pixels, for frames `width` pixels wide.
  LensModel(double centerX, double centerY, float centerFact, int width, double square = 0, double division = 0);
  // About the exact middle of a width x height frame (frameCentre): the
  // lens the pose fit corrects the corners with.
  static LensModel ofFrame(int width, int height, float centerFact, double square = 0, double division = 0);
  // The lens a pose states (centerX, centerY, centerFact, lensSquare,
  // lensDivision; as a detection map stores them) for frames `width` pixels wide.
  static LensModel ofPose(const CameraPose& pose, int width);
  // (width / 2, height / 2) in halves, not rounded.
  static Imath::V2d frameCentre(int width, int height);

  // The forward scale ((1 - k) + k rho + s rho^2) / (1 + d rho^2) of a raw
  // pixel `radius` pixels from the centre. Inline: the pose fit takes it
  // for every corner of every lens factor it tries. Without a square term
  // the sum ends in + 0, without a division term it is divided by 1, so it
  // is the one-term scale bit for bit.
  double scaleAt(double radius) const {
    const double rho = radius * 2 / width_;
    return (radius * k_ * 2 / width_ + (1.0 - k_) + square_ * rho * rho) / (1.0 + division_ * rho * rho);
  }
  // The forward map.
  Imath::V2d correctedPixel(Imath::V2d raw) const;
  // The inverse map; not finite when the model has no real root there
  // (k far outside the detection's range).
  Imath::V2d rawPixel(Imath::V2d corrected) const;
  // The inverse's factor f (raw = centre + (corrected - centre) f) of a
  // corrected pixel `radius` pixels from the centre. Inline: the carving
  // takes it for every voxel of every view.
  double rawFactor(double radius) const {
    const double r = radius * invWid(), a = this->a(), b = this->b();
    if (square_ == 0 && division_ == 0) return 2.0 / (b + std::sqrt(b * b + 4.0 * a * r));
    return polishedFactor(r);
  }

  double centerX() const { return centerX_; }
  double centerY() const { return centerY_; }
  // The terms of the inverse: a = k, or 1e-4 when |k| < 1e-4 (the root's
  // first form divides by it); b = 1 - k; invWid = 2 / width.
  double a() const;
  double b() const { return 1.0 - k_; }
  double invWid() const { return 2.0 / width_; }
  // s: the square term; 0 for a one-term lens.
  double square() const { return square_; }
  // d: the division term; 0 for a lens without one.
  double division() const { return division_; }

 private:
  // f after the Newton steps on s rho^3 + (k - r d) rho^2 + b rho = r from
  // the root of its quadratic part.
  double polishedFactor(double r) const;

  double centerX_, centerY_;
  float k_;
  double width_;
  double square_;
  double division_;
};

}  // namespace quorel
