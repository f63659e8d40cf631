#pragma once
// The detection's radial lens model, inverted: from the lens-corrected
// pixel where the pose model sees a point back to the raw camera pixel.
//
// The detection corrects a raw pixel p as centre + (p - centre) ((1 - k) +
// k rho) with rho = |p - centre| 2 / width and k = (centerFact - 0.5) * -4.
// For a corrected pixel q at radius r = |q - centre| 2 / width the raw radius
// solves a rho^2 + b rho = r (a = k, b = 1 - k), so the raw pixel is
// centre + (q - centre) f with
//   f = (-b + sqrt(b^2 + 4 a r)) / (2 a r) = 2 / (b + sqrt(b^2 + 4 a r)).
// The second form is the same number without the cancellation of the first
// for a small a or r (and is 1 / b at the centre itself). The shader of the
// back-projection evaluates the same expression.

#include "detect/pose_matrix.h"

struct LensInverse {
  double centerX = 0, centerY = 0;  // centre of the lens model, pixels
  double a = 1e-4;                  // k, or 1e-4 when |k| < 1e-4
  double b = 1;                     // 1 - k
  double invWid = 1;                // 2 / frame width

  // From a detection's "centerX", "centerY" and "centerFact" for a frame
  // `width` pixels wide.
  static LensInverse fromDetection(float centerX, float centerY, float centerFact, int width);

  // The raw pixel seen at the corrected position q; not finite when the
  // model has no real root there (a far outside the detection's range).
  Imath::V2d rawPixel(Imath::V2d q) const;
};
