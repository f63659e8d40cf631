#pragma once
// Ground truth of one synthetic frame, and its tree form.
//
// In a synthetic frame stream every frame message carries the map "truth"
// next to "data" (nothing in the scanner reads that key). Its entries use the
// detection map's names and types where they mean the same thing, so the two
// compare key by key:
//
//   "angle", "alpha", "beta", "gamma", "scaleX", "scaleY", "translateX",
//   "translateY", "translateZ", "centerFact", "centerX", "centerY"
//        tFloat: the pose (geometry/camera_pose.h); the lens centre
//        is (width / 2, height / 2) exactly
//   "corners"     tArray tFloat, nx 2, ny 12, nz 7, laid out as the
//                 detection's "resultOK": element (k, column, row) is the x
//                 (k = 0) or y (k = 1) raw pixel of grid corner (column, row)
//                 = page point (column, row, 0); -1000 in both when the
//                 corner cannot be projected (behind the camera)
//   "visible"     tArray tUchar, nx 12, ny 7, nz 1: 1 when that corner lies
//                 in the frame and the object does not hide it, else 0
//   "pageAzimuth" tFloat, degrees the page is turned (scan_path.h)
//   "cameraX", "cameraY", "cameraZ"  tFloat, camera position, board cells
//   "frame"       tInt, index of the frame in its scan

#include <array>

#include "tools/synth/printed_page.h"
#include "tools/synth/synth_camera.h"
#include "tools/synth/synth_object.h"
#include "quorel/tree.h"

namespace quorel {

namespace synth {

// The system's marker of a missing corner position.
inline constexpr double kMissingCorner = -1000.0;

struct FrameTruth {
  int frame = 0;
  double pageAzimuth = 0.0;
  V3d camera;
  CameraPose pose;
  std::array<V2d, kCornerCount> corners;   // index row * 12 + column; raw pixels or kMissingCorner
  std::array<bool, kCornerCount> visible;  // index row * 12 + column
};

FrameTruth frameTruth(const SynthCamera& camera, const ObjectShape& shape, int frame, double pageAzimuth);

// A new map holding the entries above.
pnt truthMap(const FrameTruth& truth);

// The truth held by such a map (as read from a file: every key, type and
// array shape is checked). Raises "[name] not found" for a missing key,
// "varitype::getv() type error! key ..." naming a key of the wrong type
// (pnt::childAs), and "synth: truth array
// "name" has the wrong shape" for a "corners" or "visible" array of
// another element type or size. Floats come back as they were stored.
FrameTruth truthFromMap(const pnt& map);

}  // namespace synth

}  // namespace quorel
