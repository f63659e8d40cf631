#pragma once
// The pose model (pose_matrix.h) restricted to the page plane z = 0, for the
// pose fit, which evaluates it a thousand times per frame.

#include <array>
#include <cstdint>

#include "geometry/matrix4.h"
#include "geometry/pose_matrix.h"

namespace quorel {

// Normalised device coordinate of a window coordinate, from the viewport's
// origin and size along that axis.
inline double normalisedDevice(double window, double origin, double size) { return 2 * (window - origin) / size - 1; }

// The window position of page point (x, y) follows from rows 0, 1, 3 and
// columns 0, 1, 3 of the product, a 3 x 3 homography; its inverse takes a
// pixel back onto the page. Same results as PoseMatrix::project and
// unprojectToBoard, at a fraction of the work.
class PagePlane {
 public:
  // An unusable plane.
  PagePlane() = default;
  explicit PagePlane(const PoseMatrix& m);
  // From the viewport and product of a pose model.
  PagePlane(const std::array<double, 4>& viewport, const Matrix4& product);

  // False when the homography is singular or its determinant not finite.
  bool usable() const { return usable_; }

  // Window position (wx, wy) of page point (x, y).
  void project(double x, double y, double& wx, double& wy) const {
    const double X = h_[0][0] * x + h_[0][1] * y + h_[0][2], Y = h_[1][0] * x + h_[1][1] * y + h_[1][2];
    const double W = h_[2][0] * x + h_[2][1] * y + h_[2][2];
    wx = viewport_[0] + viewport_[2] * (1 + X / W) / 2;
    wy = viewport_[1] + viewport_[3] * (1 + Y / W) / 2;
  }
  // The page point seen at normalised device position (nx, ny); not finite
  // when the pixel's ray runs parallel to the page.
  void toPage(double nx, double ny, double& x, double& y) const {
    const double w = inv_[2][0] * nx + inv_[2][1] * ny + inv_[2][2];
    x = (inv_[0][0] * nx + inv_[0][1] * ny + inv_[0][2]) / w;
    y = (inv_[1][0] * nx + inv_[1][1] * ny + inv_[1][2]) / w;
  }

 private:
  std::array<double, 4> viewport_{};
  double h_[3][3] = {};
  double inv_[3][3] = {};
  bool usable_ = false;
};

// The page planes of PoseMatrix::forFrame(width, height, pose) for poses
// with translateX = translateY = 0 and fixed scales: the poses the fit
// evaluates. Bit for bit the planes of the pose matrices, built from only
// the products that are not exact zeros, and with the cosines and sines of
// the latest angles kept, since the fit's line searches mostly move one
// parameter at a time.
class FitPlanes {
 public:
  FitPlanes(int width, int height, float scaleX, float scaleY);

  // angle (degrees), translateZ, alpha, beta, gamma (radians) as the pose
  // fields take them.
  PagePlane plane(float angle, float translateZ, float alpha, float beta, float gamma);
  // The planes' viewport.
  const std::array<double, 4>& viewport() const { return viewport_; }

 private:
  // A function's value at the latest argument, compared by bits (the sign
  // of a zero angle changes its sine).
  template <class Value>
  struct Latest {
    std::uint32_t bits = 0;
    bool valid = false;
    Value value{};
  };

  int width_, height_;
  float scaleX_, scaleY_;
  std::array<double, 4> viewport_;
  Latest<Matrix4> perspective_;
  Latest<CosSin> gamma_, beta_, alpha_;
};

}  // namespace quorel
