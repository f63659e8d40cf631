#pragma once
// Runs the detection step over a saved frame stream: a sequence of intern
// records, the header (eventType 0x1001), frames (0x1005) and the end
// message (0x1004). Reading stops at the end record or the end of the data.
// Malformed records raise as the intern reader and CpuDet do (a frame
// before the header, a frame of the wrong size, a key of the wrong type),
// with the file and the record before the message; a frame whose pose
// cannot be found is reported as not accepted. Frames that carry a synthetic
// "truth" map (tools/synth/frame_truth.h) are also measured against it.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "detect/detection.h"
#include "quorel/bio.h"
#include "tools/detect_stream/truth_error.h"

namespace quorel {

struct FrameDetection {
  int index = 0;          // 0-based frame number in the stream
  bool accepted = false;  // the frame got a "detection"
  Detection detection;    // when accepted
  double milliseconds = 0;  // detection time of the frame
  std::string failure;      // numeric failure that ended the search, if any
  // Accepted frames with a "truth" map whose visible corners were detected.
  std::optional<TruthError> truthError;
};

struct StreamSummary {
  int frames = 0, accepted = 0;
  double meanMilliseconds = 0, p95Milliseconds = 0;
  // Over the frames that have a truthError.
  int measured = 0;
  double meanRmsPixels = 0, maxRmsPixels = 0, maxPixels = 0;
  double meanAzimuthDegrees = 0, maxAzimuthDegrees = 0;
};

// Calls onFrame for every frame in order, the detection looking for a board
// of size `board`; returns the summary. `name` (the
// file's path) labels the messages: any failure while a record is read or
// used is raised as "<name>: frame 12: <message>" (StreamPlace), or as
// "<name> is a model (...), not a frame stream".
StreamSummary detectStream(BIO& in, const std::string& name, const BoardSize& board,
                           const std::function<void(const FrameDetection&)>& onFrame);

}  // namespace quorel
