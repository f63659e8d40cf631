// The two frame sources of the store: the camera through the capture step,
// and a saved frame stream file, both pumped four frames at a time.

#include <iostream>

#include "quorel/diag.h"
#include "scan/capture/cpu_capture.h"
#include "scan/store/frame_intake.h"
#include "scan/store/store_messages.h"

namespace {

constexpr int kFramesPerPump = 4;  // the window stays responsive between pumps
// The camera header: the frame size the capture step asks the device for,
// and at most this many frames of YUYV pairs.
constexpr int32_t kCameraWidth = 640, kCameraHeight = 480;
constexpr int32_t kCameraMaxFrames = 4000;

pnt cameraHeader() {
  pnt header = newMessage(InitMessage);
  header.addInt("dataX", kCameraWidth);
  header.addInt("dataY", kCameraHeight);
  const pnt& capture = header.addNameSpace("capture", cNameSpace{});
  capture.addInt("count_max", kCameraMaxFrames);
  capture.addInt("mode", kCaptureModeYuyv);
  return header;
}

}  // namespace

void FrameIntake::releaseSources() {
  captureStep_.reset();  // closes the camera
  fileSource_.reset();
  streaming_ = false;
}

void FrameIntake::startSource(const std::optional<std::string>& fileName) {
  releaseSources();
  makeNameSpace(endInfo_);
  if (fileName) {
    fileSource_ = std::make_unique<BIOfs>(*fileName, false);
    return;
  }
  captureStep_ = std::make_unique<CpuCapture>();
  captureStep_->setNext(this);
  try {
    captureStep_->onEvent(cameraHeader());
  } catch (const char* e) {
    captureStep_.reset();
    diag() << "error capture" << e;
  }
}

bool FrameIntake::pumpSource(bool stop) {
  if (captureStep_ != nullptr) return pumpCamera(stop);
  if (fileSource_ != nullptr) {
    if (stop) {
      // Stopped by the user: the frames read so far make the stream.
      endFile();
      return false;
    }
    return pumpFile();
  }
  return false;
}

// Ends the capture with a fresh end message: the step closes the camera and
// passes the end here, which queues the volume build. Should that fail, the
// stream still ends here, so busy never stays set.
void FrameIntake::endCapture() {
  std::unique_ptr<CpuCapture> step = std::move(captureStep_);
  try {
    step->onEvent(newMessage(EndMessage));
  } catch (const char* e) {
    diag() << "error11 " << e;
  }
  if (streaming_ || !endInfo_.has("eventType")) endStream(newMessage(EndMessage));
}

bool FrameIntake::pumpCamera(bool stop) {
  if (stop) {
    endCapture();
    return false;
  }
  const pnt request = newMessage(DataMessage);
  try {
    for (int i = 0; i < kFramesPerPump; ++i) {
      if (i == kFramesPerPump - 1) showFrame_ = true;
      captureStep_->onEvent(request);
      if (eventTypeOf(request) != DataMessage) {
        // No frame came: the step made our request the end message; handing
        // it back closes the camera and passes the end on.
        std::unique_ptr<CpuCapture> step = std::move(captureStep_);
        step->onEvent(request);
        return false;
      }
    }
    return true;
  } catch (const char* e) {
    diag() << "error11 " << e;
    if (captureStep_ != nullptr) endCapture();
    else if (streaming_) endStream(newMessage(EndMessage));
    return false;
  }
}

bool FrameIntake::pumpFile() {
  try {
    for (int i = 0; i < kFramesPerPump; ++i) {
      pnt record;
      record.read(*fileSource_);
      if (i == kFramesPerPump - 1) showFrame_ = true;
      onEvent(record);
      // A file's stream ends at its first end record: a second stream
      // appended to it would replace the frames whose build the end queued.
      if (eventTypeOf(record) == EndMessage && fileSource_->remaining() != 0) {
        diag() << "frame stream: the records after its end are not read\n";
        endFile();
        return false;
      }
    }
    return true;
  } catch (const char* e) {
    // The end of the file ends the last read; anything else is damage.
    if (fileSource_ == nullptr) throw;  // raised by endFile above
    if (fileSource_->remaining() != 0) diag() << "frame stream: " << e << "\n";
  }
  endFile();
  return false;
}

void FrameIntake::endFile() {
  showFrame_ = false;
  if (streaming_ || !endInfo_.has("eventType")) endStream(newMessage(EndMessage));
  fileSource_.reset();
  if (frames_.empty()) {
    std::cerr << "Image Read Error";
    throw "No images Error";
  }
}
