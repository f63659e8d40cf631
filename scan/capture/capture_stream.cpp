#include "scan/capture/capture_stream.h"

#include "quorel/bio.h"
#include "quorel/error.h"
#include "scan/capture/cpu_capture.h"

namespace quorel {

namespace {

// Writes every message it receives as one intern record.
class StreamWriter : public cChain {
 public:
  explicit StreamWriter(BIO& out) : out_(out) {}
  void onEvent(const pnt& message) override {
    message.write(out_);
    if (message.child("eventType").rInt() == DataMessage) ++frames_;
  }
  int32_t frames() const { return frames_; }

 private:
  BIO& out_;
  int32_t frames_ = 0;
};

}  // namespace

int32_t captureToStream(const std::string& path, const CaptureRequest& request,
                        const std::function<bool()>& stopRequested) {
  BIOfs file(path, true);
  StreamWriter writer(file);
  CpuCapture capture;
  capture.setNext(&writer);

  const pnt header = makeMessage(InitMessage);
  header.addInt("dataX", request.dataX);
  header.addInt("dataY", request.dataY);
  const pnt& parameters = header.addNameSpace("capture", cNameSpace{});
  parameters.addInt("count_max", request.frames);
  parameters.addInt("mode", request.mode);
  capture.onEvent(header);

  for (;;) {
    if (stopRequested && stopRequested()) {
      capture.onEvent(makeMessage(EndMessage));
      break;
    }
    const pnt pull = makeMessage(DataMessage);
    capture.onEvent(pull);
    // The step turns the request into the end message when no frame came;
    // handing it back closes the camera and passes the end on.
    if (pull.child("eventType").rInt() == EndMessage) {
      capture.onEvent(pull);
      break;
    }
  }
  // A stream without frames is no recording: a truncated or frameless
  // video must not look like a success, nor replace a previous file.
  if (request.frames != 0 && writer.frames() == 0) raiseError("capture: the source gave no frame");
  file.close();
  return writer.frames();
}

}  // namespace quorel
