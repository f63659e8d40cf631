// The two frame sources of the store: the camera through the capture step,
// and a saved frame stream file, both pumped four frames at a time.

#include <iostream>

#include "quorel/chain.h"
#include "quorel/diag.h"
#include "quorel/error.h"
#include "scan/capture/cpu_capture.h"
#include "scan/frames/frame_intake.h"

namespace quorel {

namespace {

constexpr int kFramesPerPump = 4;  // the window stays responsive between pumps
// The camera header: the frame size the capture step asks the device for,
// and at most this many frames of YUYV pairs.
constexpr int32_t kCameraWidth = 640, kCameraHeight = 480;
constexpr int32_t kCameraMaxFrames = 4000;

pnt cameraHeader() {
  pnt header = makeMessage(InitMessage);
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
  endInfo_ = pnt::make(tNameSpace);
  sourceProblem_.clear();
  readDamage_ = {};
  if (fileName) {
    fileSource_ = std::make_unique<BIOfs>(*fileName, false);
    sourcePlace_ = StreamPlace(*fileName);
    return;
  }
  captureStep_ = std::make_unique<CpuCapture>();
  captureStep_->setNext(this);
  try {
    captureStep_->onEvent(cameraHeader());
  } catch (const char* e) {
    captureStep_.reset();
    diag() << "error capture" << e;
    sourceProblem_ = e;  // the window tells the user there is no camera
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
    step->onEvent(makeMessage(EndMessage));
  } catch (const char* e) {
    diag() << "error11 " << e;
  }
  if (streaming_ || !endInfo_.has("eventType")) endStream(makeMessage(EndMessage));
}

bool FrameIntake::pumpCamera(bool stop) {
  if (stop) {
    endCapture();
    return false;
  }
  const pnt request = makeMessage(DataMessage);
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
    else if (streaming_) endStream(makeMessage(EndMessage));
    return false;
  }
}

bool FrameIntake::pumpFile() {
  for (int i = 0; i < kFramesPerPump; ++i) {
    if (i == kFramesPerPump - 1) showFrame_ = true;
    if (!feedFileRecord()) {
      endFile();
      return false;
    }
  }
  return true;
}

bool FrameIntake::feedFileRecord() {
  if (fileSource_->remaining() == 0) {  // the end of the file
    readDamage_.dataEnded(sourcePlace_);
    return false;
  }
  try {
    const int64_t before = fileSource_->remaining();
    const pnt record = sourcePlace_.read(*fileSource_);
    if (!sourcePlace_.headerSeen()) {
      // Not this file's stream: handed on, it would join the previous stream.
      const bool isFrame = eventTypeOf(record) == DataMessage;  // raises for a record that is no message
      noteSourceProblem(readDamage_.skipBeforeHeader(sourcePlace_, isFrame));
      return true;
    }
    onEvent(record);
    if (eventTypeOf(record) == DataMessage) countFileFrame(before - fileSource_->remaining());
    // A file's stream ends at its first end record: a second stream
    // appended to it would replace the frames whose build the end queued.
    if (eventTypeOf(record) == EndMessage && fileSource_->remaining() != 0) {
      diag() << sourcePlace_.fileProblem("the records after the end of its stream are not read") << "\n";
      return false;
    }
    return true;
  } catch (const char* e) {
    noteSourceProblem(readDamage_.stop(sourcePlace_, e));
    return false;
  }
}

void FrameIntake::countFileFrame(int64_t bytes) {
  frameBytesRead_ += bytes;
  count_.expected = expectedFrames(count_.frames, frameBytesRead_, fileSource_->remaining());
}

void FrameIntake::endFile() {
  showFrame_ = false;
  // A file without a header of its own delivered nothing: the previous
  // stream stays as it was, and no build is queued for it again.
  const bool delivered = sourcePlace_.headerSeen();
  if (delivered && (streaming_ || !endInfo_.has("eventType"))) endStream(makeMessage(EndMessage));
  fileSource_.reset();
  for (const std::string& line : readWarnings()) diag() << line << "\n";
  if (frames_.empty() || !delivered) {
    std::cerr << "Image Read Error\n";  // a line of its own: the error that follows starts the next
    raiseError("No images Error: %s", whyNoImages().c_str());
  }
}

std::string FrameIntake::whyNoImages() const {
  if (!sourceProblem_.empty()) return sourceProblem_;
  if (!sourcePlace_.headerSeen()) return sourcePlace_.fileProblem("it holds no stream header");
  if (sourcePlace_.frames() == 0) return sourcePlace_.fileProblem("it holds no frames");
  const std::string none =
      "none of its " + std::to_string(sourcePlace_.frames()) + " frames has a usable checkerboard pose";
  return sourcePlace_.fileProblem(none.c_str());
}

void FrameIntake::skipFrame(const std::string& problem) {
  if (fileSource_ == nullptr) {
    diag() << frameSkipped(problem) << "\n";  // a camera frame
    return;
  }
  noteSourceProblem(readDamage_.skipFrame(sourcePlace_, problem));
}

void FrameIntake::noteSourceProblem(const std::string& problem) {
  diag() << problem << "\n";
  if (sourceProblem_.empty()) sourceProblem_ = problem;
}

}  // namespace quorel
