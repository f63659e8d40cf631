// The frame store's reading of a saved frame stream, without the GPU: the
// records are read as intern maps (their places named for messages), the header's shape checked, every frame
// checked against it, and a frame that passes is used the way the store
// uses it: its detection's pose binned, its edge image made (small frames
// only, to keep each run fast). Refused input must say so with a message;
// nothing may crash, hang or read outside the data.

#include <cstddef>
#include <cstdint>
#include <string>

#include "detect/detection.h"
#include "geometry/lens_model.h"
#include "quorel/bio.h"
#include "quorel/diag.h"
#include "scan/frames/cube_geometry.h"
#include "scan/volume/edge_image.h"
#include "scan/frames/stream_checks.h"
#include "scan/frames/stream_place.h"
#include "support/null_stream.h"

namespace quorel {

namespace {

constexpr int64_t kMaxEdgePixels = 64 * 64;

void useFrame(const pnt& frame, const StreamShape& shape, EdgeImageMaker& edges) {
  if (!frameProblem(frame, shape).empty()) return;
  CameraPose pose;
  pose.centerX = shape.width / 2.0f;
  pose.centerY = shape.height / 2.0f;
  pnt detection;
  if (frame.find("detection", detection)) {
    pose = detectionFromMap(detection).pose;
    const CubePlacement cube;
    if (poseIsFinite(pose)) {
      const std::optional<CameraBin> bin = cameraBin(cubeFrameMatrix(shape.width, shape.height, pose, cube).modelView());
      if (bin && (bin->bin < 0 || bin->bin >= kAngleBinCount)) __builtin_trap();
    }
  }
  if (int64_t{shape.width} * shape.height > kMaxEdgePixels) return;
  const cImage<float>& image =
      edges.make(frame.child("data").rCa(), shape.width, shape.height, shape.yuyv,
                 PoseMatrix::forFrame(shape.width, shape.height, pose), LensModel::ofPose(pose, shape.width));
  if (image.width() != shape.width || image.height() != shape.height) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size > (1u << 20)) return 0;
  static DiagRedirect redirect(nullStream());
  BIOM in(reinterpret_cast<const char*>(data), static_cast<int>(size));
  EdgeImageMaker edges;
  StreamShape shape;
  bool started = false;
  StreamPlace place("fuzz.ns");
  try {
    while (in.remaining() > 0) {
      const pnt record = place.read(in);
      pnt type;
      if (!record.find("eventType", type) || type.type() != tInt) continue;
      if (type.rInt() == 0x1001) {
        shape = checkStreamHeader(record);
        started = true;
      } else if (type.rInt() == 0x1005 && started) {
        useFrame(record, shape, edges);
      }
    }
  } catch (const char* message) {
    // Refused input: the message, with its place, is the answer.
    if (place.problem(message).find(message) == std::string::npos) __builtin_trap();
  }
  return 0;
}

}  // namespace quorel
