/*
 * Restricts the pose model to the page plane as a 3x3 homography and inverts it by adjugate once.
 * The two methods then map lens-corrected pixels to page points and back through the viewport's -1
 * .. 1 coordinates, returning NaN on the camera's far side.
 */
#include "scan/carve/page_homography.h"

#include <cmath>

#include "geometry/matrix4.h"

namespace quorel {

PageHomography::PageHomography(const PoseMatrix& model) : viewport_(model.viewport()) {
  const Matrix4& m = model.product();
  // Dropping row and column 2 (z) keeps the x, y and w parts of the projection for points with z =
  // 0.
  const int rows[3] = {0, 1, 3}, cols[3] = {0, 1, 3};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) h_[r][c] = element(m, rows[r], cols[c]);
  const double det = h_[0][0] * (h_[1][1] * h_[2][2] - h_[1][2] * h_[2][1]) -
                     h_[0][1] * (h_[1][0] * h_[2][2] - h_[1][2] * h_[2][0]) +
                     h_[0][2] * (h_[1][0] * h_[2][1] - h_[1][1] * h_[2][0]);
  // A zero or non-finite determinant still fills inverse_, but valid_ makes both methods return
  // NaN.
  valid_ = std::isfinite(det) && det != 0;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      // The adjugate's (r, c) is the cofactor of (c, r).
      const int r0 = (c + 1) % 3, r1 = (c + 2) % 3, c0 = (r + 1) % 3, c1 = (r + 2) % 3;
      // The adjugate divided by the determinant is the inverse.
      inverse_[r][c] = (h_[r0][c0] * h_[r1][c1] - h_[r0][c1] * h_[r1][c0]) / det;
    }
}

Imath::V2d PageHomography::pageAt(const Imath::V2d& corrected) const {
  // Maps the pixel to -1 .. 1 across the viewport (x, y, width, height), undoing what pixelAt does
  // at its end.
  const double nx = 2 * (corrected.x - viewport_[0]) / viewport_[2] - 1;
  const double ny = 2 * (corrected.y - viewport_[1]) / viewport_[3] - 1;
  double p[3];
  for (int r = 0; r < 3; ++r) p[r] = inverse_[r][0] * nx + inverse_[r][1] * ny + inverse_[r][2];
  const Imath::V2d page(p[0] / p[2], p[1] / p[2]);
  // The found page point's w is recomputed, because a non-positive w puts it behind the camera.
  const double w = h_[2][0] * page.x + h_[2][1] * page.y + h_[2][2];
  if (!valid_ || !(w > 0)) return Imath::V2d(NAN, NAN);
  return page;
}

Imath::V2d PageHomography::pixelAt(const Imath::V2d& page) const {
  double p[3];
  for (int r = 0; r < 3; ++r) p[r] = h_[r][0] * page.x + h_[r][1] * page.y + h_[r][2];
  if (!valid_ || !(p[2] > 0)) return Imath::V2d(NAN, NAN);
  return Imath::V2d(viewport_[0] + viewport_[2] * (1 + p[0] / p[2]) / 2, viewport_[1] + viewport_[3] * (1 + p[1] / p[2]) / 2);
}

}  // namespace quorel
