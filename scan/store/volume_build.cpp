// The volume build: every binned frame's edge image back-projected into the
// 256 slices, weighted by one over the frames of its bin, so that every
// direction of view counts the same however many frames it got.

#include <GL/gl.h>

#include <algorithm>
#include <ostream>

#include "quorel/diag.h"
#include "quorel/gl_entry.h"
#include "quorel/error.h"
#include "quorel/gpu_util.h"
#include "quorel/scope_timer.h"
#include "quorel/texture.h"
#include "scan/store/image_storage.h"
#include "scan/store/store_messages.h"

namespace {

// Every tenth bin (b = 9, 19, 29, ...) redraws the window with that bin's last frame.
constexpr int32_t kBinsPerProgressRedraw = 10;

// Clears a flag however the scope is left.
class FlagGuard {
 public:
  // The flag is set on construction and cleared on destruction, also when the scope is left by a
  // raised error, so building never stays set.
  explicit FlagGuard(bool& flag) : flag_(flag) { flag_ = true; }
  ~FlagGuard() { flag_ = false; }
  FlagGuard(const FlagGuard&) = delete;
  FlagGuard& operator=(const FlagGuard&) = delete;

 private:
  bool& flag_;
};

}  // namespace

void ImageStorage::buildVolume() {
  // When the storage is busy or has no frames, the volume and the mesh stay untouched and no event
  // is queued.
  if (busy()) return;
  if (frames.empty()) {
    traceLabel("no captured frames");
    return;
  }
  readCubeSize();
  if (!cube.valid()) raiseError("ImageStorage: bad cube size %g", static_cast<double>(cube.sizeX));
  volumeCube = cube;
  {
    // building stays true for the whole loop. While it is set, processFrame back-projects each
    // frame and skips the overlay.
    const FlagGuard buildRuns(building);
    const ScopeTimer timer("MeshInds");
    frameCount = static_cast<int32_t>(frames.size());
    resetGPGPUState();
    // The volume starts from zero before any frame is back-projected into it.
    clearSlotsToZero(*volume, 0, volume->count());
    getGPU()->unsetTarget();
    for (int32_t b = 0; b < kAngleBinCount; ++b) {
      const std::vector<int32_t>& bin = bins[b];
      // In a bin of 4 frames, each frame gets weight 0.25, so every bin weighs 1 in total. An
      // empty bin runs no frame, so the division never happens for it.
      for (const int32_t c : bin) processFrame(c, 1.0f / static_cast<float>(bin.size()));
      if (b % kBinsPerProgressRedraw == kBinsPerProgressRedraw - 1) showProgress(b);
    }
    dumpVolume();
    diag() << "\nread " << frames.size() << " images OK\n" << std::flush;
  }
  // This runs after the flag is cleared, so the redraw and the queued mesh pass see no build
  // running.
  events_.dispatchEvent(newEvent(kEventDisplay, "EVENT_DISPLAY"));
  events_.queueEvent(newEvent(kEventMesh, "EVENT_MM"));
}

void ImageStorage::showProgress(int32_t bin) {
  const std::vector<int32_t>& frameIndices = bins[bin];
  // An empty bin shows frame 0 instead of its last frame.
  uploadFrame(frames[frameIndices.empty() ? 0 : static_cast<std::size_t>(frameIndices.back())]);
  events_.dispatchEvent(newEvent(kEventDisplay, "EVENT_DISPLAY"));
  resetGPGPUState();
}

void ImageStorage::processFrame(int32_t index, float weight) {
  if (frames.empty()) return;
  // An index out of range is clamped: with 10 frames, 12 becomes 9.
  index = std::clamp(index, 0, static_cast<int32_t>(frames.size()) - 1);
  currentFrame = index;
  const pnt& frame = frames[static_cast<std::size_t>(index)];
  uploadFrame(frame);
  pnt detection;
  if (!frame.find("detection", detection)) return;
  readPose(detection);
  // A frame with a non-finite pose, or an invalid cube, is uploaded but neither binned nor
  // back-projected.
  if (!poseIsFinite(pose) || !cube.valid()) return;
  if (!building) drawOverlay(index);
  const PoseMatrix frameMatrix = PoseMatrix::forFrame(dataX, dataY, pose);
  const PoseMatrix volumeMatrix = cubeFrameMatrix(dataX, dataY, pose, cube);
  // lastBin follows the latest frame that falls in a camera bin; a frame that falls in none leaves
  // it unchanged.
  if (const std::optional<CameraBin> bin = cameraBin(volumeMatrix.modelView())) lastBin = bin->bin;
  if (building) backProject(index, detection, frameMatrix, volumeMatrix, weight);
}

void ImageStorage::backProject(int32_t index, const pnt& detection, const PoseMatrix& frameMatrix,
                               const PoseMatrix& volumeMatrix, float weight) {
  // The lens inverse is built from the detection's centre and factor, read as floats.
  const LensInverse lens =
      LensInverse::fromDetection(detection.child("centerX").rFloat(), detection.child("centerY").rFloat(),
                                 detection.child("centerFact").rFloat(), dataX);
  const cArray& samples = frames[static_cast<std::size_t>(index)].child("data").rCa();
  const cImage<float>& edges = edgeMaker_.make(samples, dataX, dataY, yuyv, frameMatrix, lens);
  const Texture& edgeTexture = *edgeStack->slot(1);
  glext::glActiveTexture(GL_TEXTURE0);
  getGPU()->bindSource(0, &edgeTexture);
  // The edge image is written over the whole of slot 1's texture, using the texture's own width
  // and height.
  glTexSubImage2D(edgeTexture.target, 0, 0, 0, edgeTexture.width, edgeTexture.height, edgeTexture.format, GL_FLOAT,
                  edges.dataPtr());
  QUOREL_GL_CHECK();
  backProjection_->run(*volume, edgeTexture, {volumeMatrix.product(), volumeMatrix.viewport(), lens, weight});
  sliceScale = 256.0f;
}
