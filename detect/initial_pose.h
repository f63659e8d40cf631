#pragma once
// Closed-form first pose from one quadrilateral of grid corners: the rotation
// from the vanishing points of the quad's two pairs of opposite sides, then
// the cell size and mirror signs from the quad projected back onto the page
// placed at distance 100. No iteration. See pose_matrix.h for the pose model.

#include <array>
#include <optional>

#include "geometry/pose_matrix.h"

namespace quorel {

struct FirstPose {
  double alpha = 0, beta = 0, gamma = 0;  // radians, for rotate(gamma, z) rotate(beta, x) rotate(alpha, z)
  double sx = 0, sy = 0;                  // signed size of one board cell along page x / y at distance 100
  double translateZ = 0;                  // -100 / |sx|
  // The four image corners mapped onto the page, board cells: (X / sx, Y / sy, Z).
  std::array<Imath::V3d, 4> boardPoints{};

  // The pose model's parameters: scale signs from sx and sy, translateX/Y =
  // board point 0 minus model point 0.
  CameraPose parameters(float fov, const Imath::V3d& modelPoint0) const;
};

// model: the quad's corners on the page, (column, row, 0) in board cells;
// image: the same corners in the frame, (x, y, ignored) in pixels, same order;
// fov: vertical field of view in degrees; width, height: frame size in pixels.
// None when the quad cannot be scored: no side along a page axis, a degenerate
// quad that leaves the cell size 0 or not finite, or a singular transform.
std::optional<FirstPose> initialPose(int width, int height, float fov, const std::array<Imath::V3d, 4>& model,
                                     const std::array<Imath::V3d, 4>& image);

}  // namespace quorel
