/*
 * Decides whether a stored pose can be a view of the page, running the cheapest checks first:
 * finite fields, angle sizes, then, on the frame's PoseMatrix, the camera's height, the board
 * centre's depth and one cell's size there. The first failing check names the reason; "" means all
 * of them passed.
 */
#include "geometry/pose_checks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "geometry/matrix4.h"
#include "geometry/pose_matrix.h"

namespace quorel {

namespace {

// Only the fields forFrame uses are checked; centerFact, centerX and centerY are not.
bool fieldsFinite(const CameraPose& p) {
  // In floats, as the pose matrices take them.
  for (const double value : {p.angle, p.alpha, p.beta, p.gamma, p.scaleX, p.scaleY, p.translateX, p.translateY,
                             p.translateZ})
    if (!std::isfinite(static_cast<float>(value))) return false;
  return true;
}

// The camera's height above the page: the eye's origin in page coordinates.
double cameraHeight(const Matrix4& modelView) {
  Matrix4 inverse;
  // A singular model-view gives height 0, which is rejected like a camera on the page.
  if (!invertMatrix(modelView, inverse)) return 0.0;
  // The eye is the origin of eye space, so its inverse image is the camera's position in page
  // coordinates.
  const Vector4 eye = transform(inverse, {0, 0, 0, 1});
  return std::isfinite(eye[2]) ? eye[2] : 0.0;
}

// A cell's two sides at the page point, window pixels: the shorter and the longer.
std::pair<double, double> cellPixels(const PoseMatrix& m, double x, double y) {
  const Imath::V2d centre = m.project(x, y, 0);
  const double across = (m.project(x + 1, y, 0) - centre).length();
  const double down = (m.project(x, y + 1, 0) - centre).length();
  return std::minmax(across, down);
}

}  // namespace

std::string poseProblem(const CameraPose& pose, int width, int height, double boardX, double boardY) {
  if (!fieldsFinite(pose)) return "its pose is not finite";
  if (std::fabs(pose.alpha) > kMostPoseAngle || std::fabs(pose.beta) > kMostPoseAngle ||
      std::fabs(pose.gamma) > kMostPoseAngle)
    return "its pose turns by more than 1000 radians";
  const PoseMatrix m = PoseMatrix::forFrame(width, height, pose);
  if (!(cameraHeight(m.modelView()) > 0.0)) return "its pose puts the camera on or behind the page";
  // Eye space looks down -z, so depth is minus the eye z. The negated tests also reject NaN.
  const double depth = -transform(m.modelView(), {boardX, boardY, 0, 1})[2];
  if (!(depth >= kPoseNear && depth <= kPoseFar)) return "its pose puts the board outside the camera's depth range";
  const auto [shorter, longer] = cellPixels(m, boardX, boardY);
  if (!(shorter >= kLeastCellPixels && longer <= width)) {
    char text[80];
    std::snprintf(text, sizeof text, "its pose draws a board cell %.3g pixels wide",
                  shorter < kLeastCellPixels ? shorter : longer);
    return text;
  }
  return "";
}

}  // namespace quorel
