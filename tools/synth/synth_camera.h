#pragma once
// The synthetic camera: a plain pinhole in the board frame (printed_page.h)
// followed by the system's one-factor radial lens model, and optionally by a
// strong wide-angle barrel of its own (a division model).
//
// Pixels: x to the right, y down, the centre of pixel (i, j) at (i, j).
// Pinhole: focal length fx = (width / 2) / tan(angle / 2) pixels, where angle
// is the field of view across the frame's width in degrees (the "angle" of a
// detection map: the system's viewport is square, width x width); principal
// point (width / 2, vy + width / 2) with vy = trunc(-(width - height) / 2),
// the centre of that square viewport. The pinhole gives the lens-corrected
// pixel p of a board point.
//
// Lens: with centre c = (width / 2, height / 2) and k = (lensFactor - 0.5) *
// -4, a raw pixel q is corrected as p = c + (q - c) * ((1 - k) + k * |q - c| *
// 2 / width). lensFactor 0.5 is a distortion-free lens. Rendering traces the
// ray of the corrected point of each raw sample; projecting a board point
// solves that formula for q.
//
// Barrel (a wide-angle lens, independent of the system's model): before the
// lens factor, a raw pixel q is straightened by the division model
//   u = c + (q - c) / (1 + barrel x^2),  x = |q - c| / fx,
// so with barrel < 0 the picture is squeezed more the further out it lies
// (barrel -0.3 with a 95 degree pinhole sees about 120 degrees across the
// frame). 0: no barrel.

#include <Imath/ImathVec.h>

#include <optional>

#include "geometry/camera_pose.h"
#include "quorel/numbers.h"

namespace quorel {

namespace synth {

using Imath::V2d;
using Imath::V3d;

// Radians per degree, one rounded factor: the synthetic scene's angles are
// multiplied by it, which rounds differently from radians().
inline constexpr double kDegree = kPi / 180.0;

class SynthCamera {
 public:
  // A camera at `position` looking at `target`, the picture's up direction
  // as close to `up` as the viewing axis allows; then its right axis is
  // turned towards its down axis by `rollDegrees` about the viewing axis.
  // Raises when the frame size is not positive, the angle is outside
  // (0, 180), the target coincides with the position, `up` lies along the
  // viewing axis, or the lens factor, roll or barrel is not finite.
  SynthCamera(int width, int height, double angleDegrees, double lensFactor, const V3d& position, const V3d& target,
              const V3d& up = V3d(0, 0, 1), double rollDegrees = 0.0, double barrel = 0.0);

  int width() const { return width_; }
  int height() const { return height_; }
  const V3d& position() const { return position_; }

  // Lens: raw pixel -> corrected pixel (defined everywhere).
  V2d correctLens(const V2d& raw) const;
  // Corrected pixel -> raw pixel; empty when no raw pixel maps there.
  std::optional<V2d> distortLens(const V2d& corrected) const;

  // Direction (not unit length) of the ray seen at a raw pixel, board frame.
  V3d rayDirection(const V2d& raw) const;
  // Raw pixel of a board point; empty behind the camera or beyond the lens
  // model's reach.
  std::optional<V2d> project(const V3d& point) const;

  // The same pose in the detection map's parameters. scaleX * scaleY is -1
  // for every real (unmirrored) camera; this camera always reports scaleX +1,
  // scaleY -1. (scaleX -1, scaleY +1 with alpha + pi is the same pose.)
  // Raises when the viewing axis does not point down at the page plane.
  CameraPose detectionPose() const;

 private:
  int width_, height_;
  // The division model's radius map and its inverse (offsets from the lens
  // centre, pixels); the inverse is empty where no raw radius maps there.
  double straightenedRadius(double raw) const;
  std::optional<double> barrelRadius(double straightened) const;

  double angle_, lensFactor_, lensK_, barrel_;
  double focal_;    // pixels
  V2d principal_;   // pixels
  V2d lensCentre_;  // pixels
  V3d position_;
  V3d right_, down_, forward_;  // unit camera axes in the board frame
};

}  // namespace synth

}  // namespace quorel
