/*
 * Converts between a Detection and the "detection" map that CpuDet adds to frames. detectionMap
 * writes the fit errors, the corners and the pose entries, plus the lens terms only when they are
 * nonzero. detectionPose and detectionFromMap read the same keys back. Any missing or mistyped
 * entry raises an error, as does a lens term outside its bounds.
 */
#include "detect/detection.h"

#include <cmath>
#include <utility>

#include "geometry/lens_model.h"
#include "quorel/error.h"

namespace quorel {

namespace {

// The lens and pose entries, in the order a map gets them.
using PoseField = double CameraPose::*;
// Both writing and reading walk this one table, so a key added here is at once written by
// detectionMap and required by detectionPose.
constexpr std::pair<const char*, PoseField> kPoseFloats[] = {
    {"centerX", &CameraPose::centerX},
    {"centerY", &CameraPose::centerY},
    {"centerFact", &CameraPose::centerFact},
    {"alpha", &CameraPose::alpha},
    {"beta", &CameraPose::beta},
    {"gamma", &CameraPose::gamma},
    {"angle", &CameraPose::angle},
    {"scaleX", &CameraPose::scaleX},
    {"scaleY", &CameraPose::scaleY},
    {"translateX", &CameraPose::translateX},
    {"translateY", &CameraPose::translateY},
    {"translateZ", &CameraPose::translateZ},
};

// The lens's square term: a key of its own, written only where a fit used
// it, so that maps of one-term lenses stay as they were.
constexpr const char* kLensSquareKey = "lensSquare";
// The lens's division term, the same way.
constexpr const char* kLensDivisionKey = "lensDivision";

float floatEntry(const pnt& map, const char* key) {
  pnt value;
  // A key that is present with another type raises the same error as a missing one.
  if (!map.find(key, value) || value.type() != tFloat) raiseError("\"detection\" has no float \"%s\"", key);
  return value.rFloat();
}

CornerGrid cornersEntry(const pnt& map, const BoardSize& board) {
  pnt value;
  if (!map.find("resultOK", value) || value.type() != tArray) raiseError("\"detection\" has no \"resultOK\"");
  const cArray& array = value.rCa();
  // The array must match the board's size exactly. Corners are then read x, y per cell in cells()
  // order, the same order detectionMap writes them.
  if (array.type != tFloat || array.nx != 2 || array.ny != board.columns || array.nz != board.rows ||
      array.data() == nullptr)
    raiseError("\"resultOK\" is not a float 2 x %d x %d array", board.columns, board.rows);
  CornerGrid corners(board);
  const float* in = array.as<float>();
  for (Imath::V2f& corner : corners.cells()) {
    corner = {in[0], in[1]};
    in += 2;
  }
  return corners;
}

}  // namespace

pnt detectionMap(const Detection& detection) {
  pnt map = pnt::make(tNameSpace);
  map.addFloat("nres", detection.nres);
  map.addFloat("res", detection.res);
  // nx = 2 keeps each corner's x and y adjacent, so element (k, column, row) is filled in cells()
  // order.
  cArray corners(tFloat, 2, detection.corners.columns(), detection.corners.rows());
  float* out = corners.as<float>();
  for (const Imath::V2f& corner : detection.corners.cells()) {
    *out++ = corner.x;
    *out++ = corner.y;
  }
  map.addArray("resultOK", corners);
  for (const auto& [key, field] : kPoseFloats) map.addFloat(key, static_cast<float>(detection.pose.*field));
  // A fit that used neither lens term gets neither key, so its map holds only the table's entries.
  if (detection.pose.lensSquare != 0) map.addFloat(kLensSquareKey, static_cast<float>(detection.pose.lensSquare));
  if (detection.pose.lensDivision != 0)
    map.addFloat(kLensDivisionKey, static_cast<float>(detection.pose.lensDivision));
  return map;
}

CameraPose detectionPose(const pnt& map) {
  if (map.type() != tNameSpace) raiseError("\"detection\" is not a map");
  CameraPose pose;
  for (const auto& [key, field] : kPoseFloats) pose.*field = floatEntry(map, key);
  if (map.has(kLensSquareKey)) {
    pose.lensSquare = floatEntry(map, kLensSquareKey);
    // The negated test also rejects NaN, which fails every comparison.
    if (!(std::fabs(pose.lensSquare) <= kMostLensSquare))
      raiseError("\"detection\" has \"%s\" outside -%g..%g", kLensSquareKey, kMostLensSquare, kMostLensSquare);
  }
  if (map.has(kLensDivisionKey)) {
    pose.lensDivision = floatEntry(map, kLensDivisionKey);
    // Both bounds are inclusive, and NaN is rejected as above.
    if (!(pose.lensDivision >= kLeastLensDivision && pose.lensDivision <= kMostLensDivision))
      raiseError("\"detection\" has \"%s\" outside %g..%g", kLensDivisionKey, kLeastLensDivision,
                 kMostLensDivision);
  }
  return pose;
}

Detection detectionFromMap(const pnt& map, const BoardSize& board) {
  Detection detection;
  // The pose is read before the corners, so a map with faults in both reports the pose's error.
  detection.pose = detectionPose(map);
  detection.corners = cornersEntry(map, board);
  detection.res = floatEntry(map, "res");
  detection.nres = floatEntry(map, "nres");
  return detection;
}

}  // namespace quorel
