#pragma once
// The camera transform of one frame and the pose model that maps a point of
// the printed page to a frame pixel.
//
// Page coordinates: (column, row, 0) in board cells (one cell = 0.75 inch),
// corner (0, 0) is the first inner corner of the board. Frame pixels: x to
// the right, y down (the row index), origin at the top-left pixel.
//
// Pose model for a frame of w x h pixels:
//   viewport   = (0, vy, w, w), vy = trunc((w - h) * -0.5): square, so one
//                unit of normalised device coordinates is w/2 pixels both ways
//   projection = perspective(angle, aspect 1, near 1, far 1000)
//   modelView  = translate(0, 0, translateZ) x rotate(gamma, z) x
//                rotate(beta, x) x rotate(alpha, z) x scale(scaleX, scaleY, 1)
//                x translate(translateX, translateY, 0)
// Matrices follow matrix4.h (column-major, multiplied on the right).

#include <Imath/ImathVec.h>

#include <array>
#include <optional>

#include "geometry/camera_pose.h"
#include "geometry/matrix4.h"

namespace quorel {

class PoseMatrix {
 public:
  // Zero viewport; identity matrices.
  PoseMatrix();
  // The pose model above. The pose enters in floats, as the detection map
  // stores it; centerFact, centerX and centerY are not used.
  static PoseMatrix forFrame(int width, int height, const CameraPose& pose);

  void setViewport(double x, double y, double width, double height);
  void setProjection(const Matrix4& projection);
  void setModelView(const Matrix4& modelView);
  // modelView := modelView x E; angles of rotateMatrix in degrees.
  void scale(float sx, float sy, float sz);
  void translate(float tx, float ty, float tz);
  void rotateMatrix(float angle, float x, float y, float z);

  // Window position of (x, y, z): viewport.x + viewport.width (1 + X/W) / 2 and
  // likewise for y, with (X, Y, Z, W) = product (x, y, z, 1). Not finite for a
  // point in the camera's own plane (W = 0); callers check.
  Imath::V2d project(double x, double y, double z) const;
  // The page point (z = 0) seen at a window position; none when the product is
  // singular, the viewing ray runs parallel to the page, or the result is not
  // finite.
  std::optional<Imath::V3d> unprojectToBoard(double windowX, double windowY);

  const std::array<double, 4>& viewport() const { return viewport_; }
  const Matrix4& projection() const { return projection_; }
  const Matrix4& modelView() const { return modelView_; }
  const Matrix4& product() const { return product_; }
  // The inverse of product, computed on first use after a change; null when
  // product is singular.
  const Matrix4* inverse();

 private:
  void productChanged();

  std::array<double, 4> viewport_{};
  Matrix4 projection_;
  Matrix4 modelView_;
  Matrix4 product_;
  Matrix4 inverse_;
  bool inverseValid_ = false;
  bool singular_ = false;
};

}  // namespace quorel
