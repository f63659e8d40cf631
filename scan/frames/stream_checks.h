#pragma once
// Checks of what a frame stream brings in (a saved file or the camera),
// before anything of it is used: the stream header's frame shape and each
// frame's "data" and "detection".

#include <cstdint>
#include <string>

#include "detect/board_size.h"
#include "quorel/frame_size.h"
#include "quorel/tree.h"

namespace quorel {

struct StreamShape {
  int32_t width = 0;   // "dataX"
  int32_t height = 0;  // "dataY"
  bool yuyv = false;   // "VideoFormat" present: samples are YUYV byte pairs
};

// The shape a stream header announces. Raises "[dataX] not found" (or
// dataY) or the type error naming the key for a missing or non-tInt size,
// checkFrameSize's "frame size %d x %d outside 2..4096" (the detection takes
// every size the store takes), and "YUYV frames need an even width, not %d"
// (a YUYV pixel pair would be cut in two).
StreamShape checkStreamHeader(const pnt& header);

// What is wrong with a frame message of a stream of `shape`, or "" when it
// can be used: "data" must be a tUshort array of width x height x 1; a
// "detection" map, when present, must be a whole detection of `board` (the
// message of detectionFromMap, detect/detection.h).
std::string frameProblem(const pnt& frame, const StreamShape& shape, const BoardSize& board = {});

}  // namespace quorel
