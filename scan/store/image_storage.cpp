/*
 * Handles the frame store's stream messages: onEvent sends the header to startStream, each frame
 * to takeFrame and the end to endStream. The constructor compiles the frame and slice programs,
 * reads the cube size and zeroes the volume texture, then leaves texturing, lighting and colour
 * material off. startStream drops the previous stream before checking the new header, then makes
 * the detector and the frame and edge textures. takeFrame needs that detector: it detects frames
 * that lack a pose, uploads one when showFrame is set and hands detected frames to addFrame, which
 * stores them by camera angle.
 */
#include "scan/store/image_storage.h"

#include <GL/gl.h>

#include <ostream>

#include "detect/cpu_det.h"
#include "detect/pose_fit.h"
#include "quorel/diag.h"
#include "quorel/gl_entry.h"
#include "quorel/gpu_util.h"
#include "quorel/scope_timer.h"
#include "quorel/settings.h"
#include "quorel/texture.h"
#include "scan/capture/cpu_capture.h"
#include "scan/store/store_messages.h"
#include "scan/store/store_shaders.h"

namespace {

constexpr float kStartAngle = 40.0f;  // field of view before any frame, degrees

std::unique_ptr<gpuProgram> compileProgram(const char* vertex, const char* fragment) {
  auto program = std::make_unique<gpuProgram>();
  program->setSources(vertex, fragment);
  program->Compile();
  return program;
}

}  // namespace

ImageStorage::ImageStorage(StoreEvents& events) : events_(events) {
  makeNameSpace(result);
  makeNameSpace(header);
  makeNameSpace(endInfo);
  frameProgram_ = compileProgram(kFrameVertexShader, kFrameFragmentShader);
  sliceProgram_ = compileProgram(kSliceVertexShader, kSliceFragmentShader);
  backProjection_ = std::make_unique<BackProjection>();
  pose.angle = kStartAngle;
  if (getDebugLevel() != 0) getRoot().dump("getConfig::");
  readCubeSize();

  volume = std::make_unique<TextureStack>(kVolumeSide, kVolumeSide, kVolumeSide, kTexF1x32);
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_TEXTURE_RECTANGLE_ARB);
  // Every one of the kVolumeSide slices starts at zero before any build writes into it.
  clearSlotsToZero(*volume, 0, kVolumeSide);
  GpuContext& gpu = *getGPU();
  gpu.unsetTarget();
  glext::glActiveTexture(GL_TEXTURE0);
  glDisable(GL_TEXTURE_RECTANGLE_ARB);
  glDisable(GL_TEXTURE_3D);
  glDisable(GL_COLOR_MATERIAL);
  glDisable(GL_LIGHTING);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  QUOREL_GL_CHECK();
}

// Out of line: the owned steps are incomplete types in the header.
ImageStorage::~ImageStorage() = default;

void ImageStorage::readCubeSize() {
  // One configured value sets all three sides, so a value of 100 gives a 100 x 100 x 100 cube.
  const float size = getRoot().child("image").child("cube_size").child("value").rFloat();
  cube.sizeX = cube.sizeY = cube.sizeZ = size;
}

void ImageStorage::onEvent(const pnt& message) {
  switch (eventTypeOf(message)) {
    case InitMessage: return startStream(message);
    case DataMessage: return takeFrame(message);
    case EndMessage: return endStream(message);
    default: return;
  }
}

void ImageStorage::startStream(const pnt& message) {
  if (getDebugLevel() != 0) header.dump("init::");
  // The previous stream goes first: should the new one fail below (a size
  // the store, the detection or the GPU refuses), the store holds no stream
  // at all rather than frames without textures.
  bins.clear();
  frames.clear();
  frameCount = 0;
  currentFrame = 0;
  detector.reset();
  frameStack.reset();
  edgeStack.reset();
  // The new detector is moved into `detector` only at the end, so if the header check or a texture
  // raises, `detector` stays null and takeFrame ignores later frames.
  const StreamShape shape = checkStreamHeader(message);
  auto newDetector = std::make_unique<CpuDet>();
  newDetector->onEvent(message);
  frameStack = std::make_unique<TextureStack>(shape.width, shape.height, 2, kTexU1x16);
  edgeStack = std::make_unique<TextureStack>(shape.width, shape.height, 2, kTexF1x32);
  clearSlotsToZero(*edgeStack, 0, 1);  // an empty overlay
  getGPU()->unsetTarget();

  pnt copy;
  makeNameSpace(copy);
  copy.copyFrom(message);
  header = copy;
  makeNameSpace(endInfo);  // the end of an earlier stream is not this one's
  shape_ = shape;
  dataX = shape.width;
  dataY = shape.height;
  yuyv = shape.yuyv;
  detector = std::move(newDetector);
  sliceScale = 0;
}

void ImageStorage::takeFrame(const pnt& message) {
  if (detector == nullptr) return;  // no header yet: nothing to read the frame with
  ScopeTimer timer("pass");
  streaming = true;
  const std::string problem = frameProblem(message, shape_);
  // A frame that does not fit the header is reported and dropped before detection or upload.
  if (!problem.empty()) return skipFrame(problem);
  // A frame without "detection" goes to the detector first; the check is made again below, so the
  // frame is stored only if it has a "detection" by then.
  if (!message.has("detection")) detector->onEvent(message);
  if (showFrame) {
    uploadFrame(message);
    // Clearing the flag uploads only one frame for each request.
    showFrame = false;
  }
  if (message.has("detection")) addFrame(message);
}

void ImageStorage::endStream(const pnt& message) {
  if (detector != nullptr) detector->onEvent(message);
  streaming = false;
  pnt copy;
  makeNameSpace(copy);
  copy.copyFrom(message);
  endInfo = copy;
  // streaming is cleared before the build event is queued, because the volume build does nothing
  // while a stream runs.
  events_.queueEvent(newEvent(kEventBuild, "EVENT_BP"));
}

void ImageStorage::uploadFrame(const pnt& frame) {
  const Texture& texture = *frameStack->slot(0);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_TEXTURE_RECTANGLE_ARB);
  getGPU()->bindSource(0, &texture);
  // The whole slot is overwritten from "data", whose size frameProblem has already checked against
  // the header.
  glTexSubImage2D(texture.target, 0, 0, 0, texture.width, texture.height, texture.format, GL_UNSIGNED_SHORT,
                  frame.child("data").rCa().data());
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_TEXTURE_RECTANGLE_ARB);
  QUOREL_GL_CHECK();
  getGPU()->unsetTarget();
}

CameraPose ImageStorage::readPose(const pnt& detection) {
  pose = detectionPose(detection);
  return pose;
}

bool ImageStorage::addFrame(const pnt& message) {
  pnt detection;
  if (!message.find("detection", detection)) return false;
  readPose(detection);
  const int32_t index = static_cast<int32_t>(frames.size());
  // The slider moves to the frame's would-be index even when the frame is then rejected.
  events_.showFrameIndex(index);
  if (!poseIsFinite(pose) || !cube.valid()) return false;
  const PoseMatrix m = cubeFrameMatrix(dataX, dataY, pose, cube);
  const std::optional<CameraBin> bin = cameraBin(m.modelView());
  if (!bin) return false;
  traceCount(bin->angle, " newangle");
  // A full bin refuses the frame and it is not stored, so `frames` holds only frames that are in a
  // bin.
  if (!bins.add(bin->bin, index)) return false;
  currentFrame = index;
  frames.push_back(message);
  frameCount = static_cast<int32_t>(frames.size());
  return true;
}
