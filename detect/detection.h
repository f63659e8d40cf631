#pragma once
// Detection: what the detection step found in one frame, and its tree form,
// the map "detection" of a frame message, which saved frame streams carry.
// Every entry of the map is a tFloat except "resultOK":
//
//   "nres"        always 1
//   "res"         px^2: the accepted fit's mean squared reprojection error
//   "resultOK"    tArray tFloat, nx 2, ny columns, nz rows of the board
//                 (12 and 7 on the printed page): element (k, column, row)
//                 is the x (k = 0) or y (k = 1) raw pixel of the corner
//                 matched to that grid position, -1000 in both when none
//   "centerX", "centerY", "centerFact"
//                 the lens (geometry/lens_model.h): its centre in pixels,
//                 the frame size / 2 in integer division, and its factor
//   "alpha", "beta", "gamma", "angle", "scaleX", "scaleY", "translateX",
//   "translateY", "translateZ"
//                 the pose (geometry/camera_pose.h)
//   "lensSquare"  optional: the lens's square term; present only when
//                 it is not 0 (a map without it states a one-term lens)
//   "lensDivision" optional, last: the lens's division term; present only
//                 when it is not 0 (a map without it states none)

#include "detect/grid.h"
#include "geometry/camera_pose.h"
#include "quorel/tree.h"

namespace quorel {

struct Detection {
  CameraPose pose;  // with the lens; the map holds each value as a float
  float res = 0;    // px^2
  float nres = 1;
  CornerGrid corners = missingGrid();  // "resultOK": [row][column], raw pixels; the board's size
};

// A new map of the detection; the pose's doubles become floats. Keys are
// added in the order "nres", "res", "resultOK", "centerX", "centerY",
// "centerFact", "alpha", "beta", "gamma", "angle", "scaleX", "scaleY",
// "translateX", "translateY", "translateZ", then "lensSquare" when the pose
// has a square term and "lensDivision" when it has a division term.
pnt detectionMap(const Detection& detection);

// The detection a map holds for a board of this size (as read from a file:
// every key, type and array shape is checked, the lens and pose keys first,
// then "resultOK", "res" and "nres"). Raises "\"detection\" is not a map",
// "\"detection\" has no float \"<key>\"" for a missing or non-tFloat entry,
// "\"detection\" has no \"resultOK\"" when that is missing or not an array,
// and "\"resultOK\" is not a float 2 x COLUMNS x ROWS array" ("2 x 12 x 7"
// for the printed page) when it does not fit the board, and "\"detection\"
// has \"lensSquare\" outside -1..1" for a square term beyond kMostLensSquare
// (or not a number), and "\"detection\" has \"lensDivision\" outside
// -0.6..0.3" for a division term outside kLeastLensDivision ..
// kMostLensDivision (or not a number).
Detection detectionFromMap(const pnt& map, const BoardSize& board = {});

// The pose and lens of a detection map of any board, checked and named as
// detectionFromMap checks them; the corners are not read.
CameraPose detectionPose(const pnt& map);

}  // namespace quorel
