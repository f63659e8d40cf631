// The capture step on an arbitrary video file: FFmpeg guesses the format,
// then up to three frames are pulled at a small size, in YUYV and in luma
// mode. Opening may fail with a message; whatever is delivered must have the
// frame's shape, and nothing may crash, hang or leak.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>

extern "C" {
#include <libavutil/log.h>
}

#include "quorel/diag.h"
#include "quorel/handles.h"
#include "scan/capture/cpu_capture.h"
#include "support/null_stream.h"

namespace quorel {

namespace {

class FrameCheck : public cChain {
 public:
  void onEvent(const pnt& message) override {
    if (message.child("eventType").rInt() != DataMessage) return;
    const cArray& data = message.child("data").rCa();
    if (data.type != tUshort || data.nx != 32 || data.ny != 16 || data.nz != 1) __builtin_trap();
  }
};

void captureOnce(int32_t mode) {
  CpuCapture capture;
  FrameCheck check;
  capture.setNext(&check);
  pnt header = makeMessage(InitMessage);
  header.addInt("dataX", 32);
  header.addInt("dataY", 16);
  const pnt& parameters = header.addNameSpace("capture", cNameSpace{});
  parameters.addInt("count_max", 3);
  parameters.addInt("mode", mode);
  try {
    capture.onEvent(header);
    for (int pull = 0; pull < 4; ++pull) {
      const pnt request = makeMessage(DataMessage);
      capture.onEvent(request);
      if (request.child("eventType").rInt() == EndMessage) break;
    }
  } catch (const char*) {
    // Refused input: the message is the answer.
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size > (1u << 20)) return 0;
  static HandleTable table;
  static DiagRedirect redirect(nullStream());
  static const std::string path = [] {
    av_log_set_level(AV_LOG_QUIET);
    std::string name = "/tmp/quorel-fuzz-capture-" + std::to_string(::getpid());
    setenv("QUOREL_CAPTURE_FORMAT", "", 1);
    setenv("QUOREL_CAPTURE_DEVICE", name.c_str(), 1);
    return name;
  }();
  set_handles(&table);
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return 0;
  const bool written = std::fwrite(data, 1, size, file) == size;
  if (std::fclose(file) != 0 || !written) return 0;
  captureOnce(3);
  captureOnce(0);
  std::remove(path.c_str());
  return 0;
}

}  // namespace quorel
