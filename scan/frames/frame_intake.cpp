#include "scan/frames/frame_intake.h"

#include <malloc.h>

#include <iostream>

#include "detect/cpu_det.h"
#include "detect/detection.h"
#include "quorel/block_reserve.h"
#include "quorel/chain.h"
#include "quorel/diag.h"
#include "quorel/scope_timer.h"
#include "quorel/settings.h"
#include "scan/capture/cpu_capture.h"

namespace quorel {

namespace {

constexpr float kStartAngle = 40.0f;  // field of view before any frame, degrees

}  // namespace

FrameIntake::FrameIntake(IntakeHooks& hooks) : hooks_(hooks) {
  header_ = pnt::make(tNameSpace);
  endInfo_ = pnt::make(tNameSpace);
  lastPose_.angle = kStartAngle;
}

// Out of line: the owned steps are incomplete types in the header.
FrameIntake::~FrameIntake() = default;

void FrameIntake::onEvent(const pnt& message) {
  switch (eventTypeOf(message)) {
    case InitMessage: return startStream(message);
    case DataMessage: return takeFrame(message);
    case EndMessage: return endStream(message);
    default: return;
  }
}

void FrameIntake::startStream(const pnt& message) {
  if (getDebugLevel() != 0) header_.dump("init::");
  // The previous stream goes first: should the new one fail below (a size
  // the store, the detection or the GPU refuses), the store holds no stream
  // at all rather than frames without textures.
  bins_.clear();
  frames_.clear();
  detector_.reset();
  hooks_.streamCleared();
  if (observer_ != nullptr) observer_->streamCleared();
  // A long stream's frames are hundreds of megabytes in blocks the
  // allocator keeps for reuse once it has seen them freed: give the pages
  // back, so that a short stream after a long one does not keep its memory
  // (the work images' kept blocks too: the new stream's detector maps its
  // own).
  releaseReservedBlocks();
  ::malloc_trim(0);
  const StreamShape shape = checkStreamHeader(message);
  auto newDetector = std::make_unique<CpuDet>(nextCube_.board);
  newDetector->onEvent(message);
  hooks_.streamStarted(shape);

  pnt copy;
  copy = pnt::make(tNameSpace);
  copy.copyFrom(message);
  header_ = copy;
  endInfo_ = pnt::make(tNameSpace);  // the end of an earlier stream is not this one's
  shape_ = shape;
  count_ = {};
  frameBytesRead_ = 0;
  cube_ = nextCube_;
  detector_ = std::move(newDetector);
  if (observer_ != nullptr) observer_->streamStarted(shape_, cube_);
}

void FrameIntake::takeFrame(const pnt& message) {
  if (detector_ == nullptr) return;  // no header yet: nothing to read the frame with
  ScopeTimer timer("pass", ScopeTimer::Shown::inStepTrace);
  streaming_ = true;
  ++count_.frames;
  const std::string problem = frameProblem(message, shape_, cube_.board);
  if (!problem.empty()) return skipFrame(problem);
  if (!message.has("detection")) detector_->onEvent(message);
  if (message.has("detection")) ++count_.posed;
  if (showFrame_) {
    hooks_.showFrame(message);
    showFrame_ = false;
  }
  if (message.has("detection")) addFrame(message);
}

void FrameIntake::endStream(const pnt& message) {
  if (detector_ != nullptr) detector_->onEvent(message);
  streaming_ = false;
  pnt copy;
  copy = pnt::make(tNameSpace);
  copy.copyFrom(message);
  endInfo_ = copy;
  hooks_.streamEnded();
}

bool FrameIntake::addFrame(const pnt& message) {
  pnt detection;
  if (!message.find("detection", detection)) return false;
  // With its lens: a frame whose lens cannot be undone must not be binned.
  lastPose_ = detectionPose(detection);
  const int32_t index = static_cast<int32_t>(frames_.size());
  hooks_.frameRead(index);
  if (!poseIsFinite(lastPose_) || !cube_.valid()) return false;
  const PoseMatrix m = cubeFrameMatrix(shape_.width, shape_.height, lastPose_, cube_);
  const std::optional<CameraBin> bin = cameraBin(m.modelView());
  if (!bin) return false;
  traceCount(stepTrace(), bin->angle, " newangle");
  if (!bins_.add(bin->bin, index)) return false;
  frames_.push_back(StoredFrame{message, lastPose_});
  hooks_.frameStored(index);
  if (observer_ != nullptr) observer_->frameStored(message, index);
  return true;
}

void FrameIntake::saveRaw(const std::string& fileName) const {
  BIOfs out(fileName, true);
  header_.write(out);
  for (const StoredFrame& frame : frames_) frame.message.write(out);
  endInfo_.write(out);
  out.close();
}

}  // namespace quorel
