#pragma once
// Runs the detection step over a saved frame stream: a sequence of intern
// records, the header (eventType 0x1001), frames (0x1005) and the end
// message (0x1004). Reading stops at the end record or the end of the data.
// Damage is passed over as the window and the other tools pass it over
// (StreamDamage): records before the header and frames the detection
// refuses (wrong size, a key of the wrong type, a damaged "truth") are
// skipped, a record that cannot be read or is no message ends the read, and
// the frames before and between keep their results; the summary's warnings
// say what was passed over. A frame whose pose cannot be found is reported
// as not accepted. Frames that carry a synthetic "truth" map
// (tools/synth/frame_truth.h) are also measured against it.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "detect/detection.h"
#include "quorel/bio.h"
#include "tools/detect_stream/truth_error.h"

namespace quorel {

struct FrameDetection {
  int index = 0;          // 0-based frame number in the file
  bool accepted = false;  // the frame got a "detection"
  Detection detection;    // when accepted
  double milliseconds = 0;  // detection time of the frame
  std::string failure;      // numeric failure that ended the search, if any
  // Accepted frames with a "truth" map whose visible corners were detected.
  std::optional<TruthError> truthError;
};

struct StreamSummary {
  int frames = 0, accepted = 0;  // frames detected (skipped ones are not counted)
  double meanMilliseconds = 0, p95Milliseconds = 0;
  // Over the frames that have a truthError.
  int measured = 0;
  double meanRmsPixels = 0, maxRmsPixels = 0, maxPixels = 0;
  double meanAzimuthDegrees = 0, maxAzimuthDegrees = 0;
  // What the read passed over, a line each (StreamDamage::warnings).
  std::vector<std::string> warnings;
};

// Calls onFrame for every frame detected, in order (its index is its frame
// number in the file, skipped frames included), the detection looking for a
// board of size `board`; returns the summary. `name` (the file's path)
// labels the messages "<name>: frame 12: <message>" (StreamPlace). A file
// whose stream never starts (damage before any header) is no frame stream:
// that damage is raised so, or as "<name> is a model (...), not a frame
// stream".
StreamSummary detectStream(BIO& in, const std::string& name, const BoardSize& board,
                           const std::function<void(const FrameDetection&)>& onFrame);

}  // namespace quorel
