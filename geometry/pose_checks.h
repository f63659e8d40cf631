#pragma once
// Whether a stored camera pose can be a camera's view of the page at all.
// A saved stream is outside data: a pose written by hand or damaged (the
// camera on or under the page, zero scales, angles of 1e30) would be binned
// as a view and carve or texture the object with what no camera saw.

#include <string>

#include "geometry/camera_pose.h"

namespace quorel {

// Rotation angles beyond this many radians are no angles: a float there is
// precise to no better than 1e-4 radians, and 1e30 names no turn at all.
inline constexpr double kMostPoseAngle = 1000.0;
// A board cell the pose draws smaller than this, pixels, cannot have been
// seen: the detection needs its corners apart.
inline constexpr double kLeastCellPixels = 1.0;

// "" when the pose of a width x height frame (pose_matrix.h) is a view of
// the page, else why not, to follow "frame N: ":
//   "its pose is not finite"
//   "its pose turns by more than 1000 radians"
//   "its pose puts the camera on or behind the page": the camera's height
//       above the page (page z, the side the object stands on) is not
//       positive
//   "its pose puts the board outside the camera's depth range": the page
//       point (boardX, boardY), the board's centre in cells, is not between
//       the projection's near and far planes
//   "its pose draws a board cell N pixels wide": at the board's centre a
//       cell's shorter side spans less than kLeastCellPixels, or its longer
//       side more than the frame's width
std::string poseProblem(const CameraPose& pose, int width, int height, double boardX, double boardY);

}  // namespace quorel
