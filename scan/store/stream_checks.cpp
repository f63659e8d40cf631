/*
 * Checks a frame stream before its frames are used. checkStreamHeader reads the frame shape from
 * the header and raises on a bad one. frameProblem returns text naming the first thing wrong with
 * one frame, or an empty string when the frame is usable. It checks the frame's 16-bit data
 * against the header's shape first, then its detection map.
 */
#include "scan/store/stream_checks.h"

#include <cstdio>

#include "quorel/error.h"

namespace {

// Each of these keys must be present as a tFloat in a frame's detection map.
constexpr const char* kDetectionFloats[] = {"angle",      "alpha",      "beta",       "gamma",   "scaleX",
                                            "scaleY",     "translateX", "translateY", "translateZ", "centerX",
                                            "centerY",    "centerFact"};

std::string detectionProblem(const pnt& frame) {
  pnt detection;
  // A frame without a detection map passes; only a map that is present is checked.
  if (!frame.find("detection", detection)) return "";
  if (detection.type() != tNameSpace) return "\"detection\" is not a map";
  for (const char* key : kDetectionFloats) {
    pnt value;
    if (!detection.find(key, value) || value.type() != tFloat)
      return std::string("\"detection\" has no float \"") + key + "\"";
  }
  pnt corners;
  if (!detection.find("resultOK", corners) || corners.type() != tArray) return "\"detection\" has no \"resultOK\"";
  const cArray& grid = corners.rCa();
  // All three extents are compared, so a grid of the same size in another order, such as 2 x 7 x
  // 12, is rejected too.
  if (grid.type != tFloat || grid.nx != 2 || grid.ny != 12 || grid.nz != 7)
    return "\"resultOK\" is not a float 2 x 12 x 7 array";
  return "";
}

}  // namespace

StreamShape checkStreamHeader(const pnt& header) {
  StreamShape shape;
  shape.width = header.childAs<int32_t>("dataX");
  shape.height = header.childAs<int32_t>("dataY");
  checkFrameSize(shape.width, shape.height);
  // A "VideoFormat" key of any value marks the frames as YUYV.
  shape.yuyv = header.has("VideoFormat");
  // YUYV packs pixels in pairs, so an odd width such as 641 raises.
  if (shape.yuyv && shape.width % 2 != 0) raiseError("YUYV frames need an even width, not %d", shape.width);
  return shape;
}

std::string frameProblem(const pnt& frame, const StreamShape& shape) {
  pnt data;
  if (!frame.find("data", data)) return "no \"data\"";
  if (data.type() != tArray) return "\"data\" is not an array";
  const cArray& samples = data.rCa();
  if (samples.type != tUshort || samples.nx != shape.width || samples.ny != shape.height || samples.nz != 1) {
    // 160 bytes holds the fixed text and six ints; snprintf truncates the text rather than writing
    // past the buffer.
    char text[160];
    std::snprintf(text, sizeof text, "\"data\" is %d x %d x %d of type %d, not 16-bit %d x %d", samples.nx,
                  samples.ny, samples.nz, samples.type, shape.width, shape.height);
    return text;
  }
  return detectionProblem(frame);
}
