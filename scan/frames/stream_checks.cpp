/*
 * Checks what a stream brings in before it is used. checkStreamHeader turns a header into a
 * StreamShape and raises for a bad size or an odd YUYV width. frameProblem returns the first thing
 * wrong with a frame's samples, then with its detection, or "" when the frame can be used.
 */
#include "scan/frames/stream_checks.h"

#include <cstdio>

#include "detect/detection.h"
#include "quorel/error.h"

namespace quorel {

namespace {

// A frame without "detection" is no problem here. A present map is parsed against the board, and
// the message the parse raises becomes the problem text.
std::string detectionProblem(const pnt& frame, const BoardSize& board) {
  pnt detection;
  if (!frame.find("detection", detection)) return "";
  try {
    detectionFromMap(detection, board);
  } catch (const char* message) {
    return message;
  }
  return "";
}

}  // namespace

StreamShape checkStreamHeader(const pnt& header) {
  StreamShape shape;
  shape.width = header.childAs<int32_t>("dataX");
  shape.height = header.childAs<int32_t>("dataY");
  checkFrameSize(shape.width, shape.height);
  shape.yuyv = header.has("VideoFormat");
  if (shape.yuyv && shape.width % 2 != 0) raiseError("YUYV frames need an even width, not %d", shape.width);
  return shape;
}

std::string frameProblem(const pnt& frame, const StreamShape& shape, const BoardSize& board) {
  pnt data;
  if (!frame.find("data", data)) return "no \"data\"";
  if (data.type() != tArray) return "\"data\" is not an array";
  const cArray& samples = data.rCa();
  // All four must match: a 640 x 480 stream needs a tUshort array of nx 640, ny 480, nz 1.
  if (samples.type != tUshort || samples.nx != shape.width || samples.ny != shape.height || samples.nz != 1) {
    char text[160];
    std::snprintf(text, sizeof text, "\"data\" is %d x %d x %d of type %d, not 16-bit %d x %d", samples.nx,
                  samples.ny, samples.nz, samples.type, shape.width, shape.height);
    return text;
  }
  // The samples are checked first, so a frame with bad "data" reports that before anything about
  // its detection.
  return detectionProblem(frame, board);
}

}  // namespace quorel
