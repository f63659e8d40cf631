// The two frame sources of the store: the camera through the capture step,
// and a saved frame stream file, both pumped four frames at a time.

#include <iostream>

#include "quorel/diag.h"
#include "quorel/error.h"
#include "scan/capture/cpu_capture.h"
#include "scan/store/image_storage.h"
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

void ImageStorage::releaseSources() {
  captureStep.reset();  // closes the camera
  fileSource.reset();
  streaming = false;
}

void ImageStorage::startSource(const std::optional<std::string>& fileName) {
  releaseSources();
  makeNameSpace(endInfo);
  sourceProblem.clear();
  if (fileName) {
    fileSource = std::make_unique<BIOfs>(*fileName, false);
    sourcePlace = StreamPlace(*fileName);
    return;
  }
  captureStep = std::make_unique<CpuCapture>();
  captureStep->setNext(this);
  try {
    captureStep->onEvent(cameraHeader());
  } catch (const char* e) {
    captureStep.reset();
    diag() << "error capture" << e;
  }
}

bool ImageStorage::pumpSource(bool stop) {
  if (captureStep != nullptr) return pumpCamera(stop);
  if (fileSource != nullptr) return pumpFile();
  return false;
}

// Ends the capture with a fresh end message: the step closes the camera and
// passes the end here, which queues the volume build. Should that fail, the
// stream still ends here, so busy never stays set.
void ImageStorage::endCapture() {
  std::unique_ptr<CpuCapture> step = std::move(captureStep);
  try {
    step->onEvent(newMessage(EndMessage));
  } catch (const char* e) {
    diag() << "error11 " << e;
  }
  if (streaming || !endInfo.has("eventType")) endStream(newMessage(EndMessage));
}

bool ImageStorage::pumpCamera(bool stop) {
  if (stop) {
    endCapture();
    return false;
  }
  const pnt request = newMessage(DataMessage);
  try {
    for (int i = 0; i < kFramesPerPump; ++i) {
      if (i == kFramesPerPump - 1) showFrame = true;
      captureStep->onEvent(request);
      if (eventTypeOf(request) != DataMessage) {
        // No frame came: the step made our request the end message; handing
        // it back closes the camera and passes the end on.
        std::unique_ptr<CpuCapture> step = std::move(captureStep);
        step->onEvent(request);
        return false;
      }
    }
    return true;
  } catch (const char* e) {
    diag() << "error11 " << e;
    if (captureStep != nullptr) endCapture();
    else if (streaming) endStream(newMessage(EndMessage));
    return false;
  }
}

bool ImageStorage::pumpFile() {
  for (int i = 0; i < kFramesPerPump; ++i) {
    if (i == kFramesPerPump - 1) showFrame = true;
    if (!feedFileRecord()) return endFile();
  }
  return true;
}

bool ImageStorage::feedFileRecord() {
  if (fileSource->remaining() == 0) return false;  // the end of the file
  try {
    const pnt record = sourcePlace.read(*fileSource);
    if (!sourcePlace.headerSeen()) {
      // Not this file's stream: handed on, it would join the previous stream.
      eventTypeOf(record);  // raises for a record that is no message, naming the key
      noteSourceProblem(sourcePlace.problem("skipped: it comes before the stream header"));
      return true;
    }
    onEvent(record);
    return true;
  } catch (const char* e) {
    noteSourceProblem(sourcePlace.problem(e));
    return false;
  }
}

bool ImageStorage::endFile() {
  showFrame = false;
  // A file without a header of its own delivered nothing: the previous
  // stream stays as it was, and no build is queued for it again.
  const bool delivered = sourcePlace.headerSeen();
  if (delivered && (streaming || !endInfo.has("eventType"))) endStream(newMessage(EndMessage));
  fileSource.reset();
  if (frames.empty() || !delivered) {
    std::cerr << "Image Read Error";
    raiseError("No images Error: %s", whyNoImages().c_str());
  }
  return false;
}

std::string ImageStorage::whyNoImages() const {
  if (!sourceProblem.empty()) return sourceProblem;
  if (!sourcePlace.headerSeen()) return sourcePlace.fileProblem("it holds no stream header");
  if (sourcePlace.frames() == 0) return sourcePlace.fileProblem("it holds no frames");
  const std::string none =
      "none of its " + std::to_string(sourcePlace.frames()) + " frames has a usable checkerboard pose";
  return sourcePlace.fileProblem(none.c_str());
}

void ImageStorage::skipFrame(const std::string& problem) {
  const std::string skipped = "frame skipped: " + problem;
  if (fileSource == nullptr) {
    diag() << skipped << "\n";  // a camera frame
    return;
  }
  noteSourceProblem(sourcePlace.problem(skipped.c_str()));
}

void ImageStorage::noteSourceProblem(const std::string& problem) {
  diag() << problem << "\n";
  if (sourceProblem.empty()) sourceProblem = problem;
}
