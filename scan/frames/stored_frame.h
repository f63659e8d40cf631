#pragma once
// A frame the intake kept, as the stages after it take it: the frame
// message as the stream brought it (its samples under "data", its detection
// map under "detection"; a saved stream is written from it) and the camera
// pose read from that detection once, when the frame was stored. No stage
// reads the pose from the tree again.

#include "detect/detection.h"
#include "geometry/camera_pose.h"
#include "quorel/tree.h"

namespace quorel {

struct StoredFrame {
  pnt message;
  CameraPose pose;

  // The samples: "data", checked against the stream's shape when stored.
  const cArray& samples() const { return message.child("data").rCa(); }
};

// The record of a frame message with a "detection" map (raises "[detection]
// not found" without one).
inline StoredFrame storedFrameOf(const pnt& message) {
  return StoredFrame{message, detectionPose(message.child("detection"))};
}

}  // namespace quorel
