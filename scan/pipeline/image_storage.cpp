/*
 * Routes the frame stream to the intake and stages the work on its frames: a volume build advanced
 * step by step through a BuildCursor, the mesh pass, the hull carve and the drawing. While a build
 * step runs, projecting_ is set, so processFrame back-projects into the new volume instead of
 * drawing the overlay. build_ holds the cursor from beginVolumeBuild until completeVolume or
 * cancelVolumeBuild drops it. currentFrame_ and lastBin_ follow the frame processed last and feed
 * drawing and texturing.
 */
#include "scan/pipeline/image_storage.h"

#include <algorithm>
#include <limits>
#include <ostream>

#include "detect/detection.h"
#include "quorel/chain.h"
#include "quorel/diag.h"
#include "quorel/error.h"
#include "quorel/gpu_util.h"
#include "quorel/progress.h"
#include "quorel/scope_timer.h"
#include "quorel/settings.h"
#include "scan/carve/carved_hull.h"
#include "scan/pipeline/mesh_cursor.h"

namespace quorel {

namespace {

constexpr int32_t kBinsPerProgressRedraw = 10;
constexpr const char* kBuildCaption = "Building volume";

// Clears a flag however the scope is left.
class FlagGuard {
 public:
  // Sets the flag on entry and clears it in the destructor, so projecting_ is false again even
  // when a step throws.
  explicit FlagGuard(bool& flag) : flag_(flag) { flag_ = true; }
  ~FlagGuard() { flag_ = false; }
  FlagGuard(const FlagGuard&) = delete;
  FlagGuard& operator=(const FlagGuard&) = delete;

 private:
  bool& flag_;
};

}  // namespace

ImageStorage::ImageStorage(StoreEvents& events, const ScanSettings& settings)
    : events_(events), intake_(*this) {
  // Going through setSettings hands the intake its cube from the settings here just as on every
  // later change.
  setSettings(settings);
}

ImageStorage::~ImageStorage() = default;

void ImageStorage::setSettings(const ScanSettings& settings) {
  settings_ = settings;
  // cube() reads settings_, so settings_ must be stored before this line.
  intake_.setCube(cube());
  view_.setLevels(settings.levels);
  view_.setSliceDisplay(settings.slices);
}

CubePlacement ImageStorage::cube() const {
  return CubePlacement::onBoard(settings_.board, settings_.cubeSize);
}

void ImageStorage::onEvent(const pnt& message) { intake_.onEvent(message); }

bool ImageStorage::addFrame(const pnt& message) { return intake_.addFrame(message); }

void ImageStorage::startSource(const std::optional<std::string>& fileName) { intake_.startSource(fileName); }

bool ImageStorage::pumpSource(bool stop) { return intake_.pumpSource(stop); }

void ImageStorage::saveRaw(const std::string& fileName) const { intake_.saveRaw(fileName); }

void ImageStorage::saveResult(const std::string& fileName) const { mesh_.save(fileName); }

void ImageStorage::streamCleared() {
  // Their frames are gone.
  cancelVolumeBuild();
  cancelMeshPass();
  currentFrame_ = 0;
  view_.streamCleared();
}

void ImageStorage::streamStarted(const StreamShape& shape) {
  view_.streamStarted(shape);
  volume_.streamStarted();
}

void ImageStorage::showFrame(const pnt& frame) { view_.showFrame(frame); }

const StoredFrame& ImageStorage::storedFrame(int32_t index) const {
  // The clamp needs at least one stored frame; every caller in this file checks for frames first.
  return intake_.frames()[static_cast<std::size_t>(std::clamp(index, 0, storedFrames() - 1))];
}

void ImageStorage::buildVolume() {
  if (!beginVolumeBuild()) return;
  const ScopeTimer timer("MeshInds", ScopeTimer::Shown::inStepTrace);
  // No frame limit: the loop steps until stepVolumeBuild answers false, after the step that
  // completes the volume.
  while (stepVolumeBuild(std::numeric_limits<int32_t>::max(), true)) {
  }
}

bool ImageStorage::beginVolumeBuild() {
  if (busy() || makingMesh()) return false;  // the mesh pass reads the built volume
  if (intake_.frames().empty()) {
    traceLabel("no captured frames");
    return false;
  }
  const CubePlacement placement = cube();
  // Raised before volume_.begin, so a bad size begins nothing.
  if (!placement.valid()) raiseError("ImageStorage: bad cube size %g", static_cast<double>(placement.sizeX));
  volume_.begin(placement, intake_.shape());
  build_.emplace(intake_.bins());
  progressTitle(kBuildCaption);
  progressValue(0.0f);
  return true;
}

bool ImageStorage::stepVolumeBuild(int32_t maxFrames, bool showBins) {
  if (!build_) return false;
  // The window drew since the last step and left its own state.
  resetGPGPUState();
  try {
    {
      const FlagGuard projecting(projecting_);
      // advance calls processFrame for each frame with its weight, and the second callback once
      // per bin; with showBins, bins 9, 19, 29 and so on redraw.
      build_->advance(
          maxFrames, [this](int32_t frame, float weight) { processFrame(frame, weight); },
          [&](int32_t bin) {
            if (showBins && bin % kBinsPerProgressRedraw == kBinsPerProgressRedraw - 1) showProgress(bin);
          });
    }
    progressValue(build_->fraction());
  } catch (...) {
    cancelVolumeBuild();
    throw;
  }
  if (!build_->done()) return true;
  completeVolume();
  return false;
}

void ImageStorage::cancelVolumeBuild() {
  build_.reset();
  volume_.cancel();
}

void ImageStorage::completeVolume() {
  // The new volume is put in place before the dump, so res.ns holds the finished build.
  volume_.finish();
  build_.reset();
  dumpVolume();
  diag() << "\nread " << intake_.frames().size() << " images OK\n" << std::flush;
  events_.redraw();
  events_.stageDone(ScanStage::Volume);
}

void ImageStorage::showProgress(int32_t bin) {
  const std::vector<int32_t>& frameIndices = intake_.bins()[bin];
  // Shows the last frame of the bin, or frame 0 when the bin has none.
  view_.showFrame(intake_.frames()[frameIndices.empty() ? 0 : static_cast<std::size_t>(frameIndices.back())].message);
  events_.redraw();
  // The redraw leaves its own GL state, which the back-projection that follows must not inherit.
  resetGPGPUState();
}

void ImageStorage::processFrame(int32_t index, float weight) {
  if (intake_.frames().empty()) return;
  currentFrame_ = std::clamp(index, 0, storedFrames() - 1);
  const StoredFrame& frame = storedFrame(currentFrame_);
  view_.showFrame(frame.message);
  const CameraPose& pose = frame.pose;
  // Inside a build the build's own cube, so a settings change mid-build does not move the volume;
  // otherwise the settings' cube.
  const CubePlacement placement = projecting_ ? volume_.buildCube() : cube();
  // A non-finite pose or invalid cube leaves the frame shown but neither overlaid nor projected.
  if (!poseIsFinite(pose) || !placement.valid()) return;
  if (!projecting_) view_.drawOverlay(frame, volume_);
  const StreamShape& shape = intake_.shape();
  const PoseMatrix volumeMatrix = cubeFrameMatrix(shape.width, shape.height, pose, placement);
  // lastBin_ changes only when the model-view falls in a bin.
  if (const std::optional<CameraBin> bin = cameraBin(volumeMatrix.modelView())) lastBin_ = bin->bin;
  if (projecting_) volume_.backProject(frame, weight);
}

void ImageStorage::dumpVolume() {
  if (getDebugLevel() == 0) return;
  ScopeTimer timer("March");
  traceLabel("save images");
  try {
    traceLabel("end decl");
    writeVolume((debugFolder_ / "res.ns").string());
  } catch (const char* e) {
    traceCount(e, " mess");
  }
}

void ImageStorage::writeVolume(const std::string& fileName) { volume_.write(fileName); }

TextureSource ImageStorage::textureSource() const {
  // Evidence and Fusion read the page by its pattern, the others by grey; the last field is true
  // for Fusion alone.
  const bool byPattern = settings_.surface == SurfaceMethod::Evidence || settings_.surface == SurfaceMethod::Fusion;
  return TextureSource{intake_.frames(), intake_.bins(), intake_.shape(), lastBin_, settings_.board,
                       byPattern ? PageEvidence::Pattern : PageEvidence::Grey,
                       settings_.surface == SurfaceMethod::Fusion};
}

bool ImageStorage::carving() const { return settings_.surface != SurfaceMethod::Edges; }

bool ImageStorage::makeMesh0() {
  const ScopeTimer timer("makeMesh0");
  if (!beginMeshPass()) return false;
  MeshStep step = MeshStep::More;
  // True only when the last step answers Made.
  while ((step = stepMeshPass(std::numeric_limits<int32_t>::max())) == MeshStep::More) {
  }
  return step == MeshStep::Made;
}

bool ImageStorage::beginMeshPass() {
  return mesh_.begin(volume_, settings_.mesher, textureSource(), carving(), debugFolder_);
}

std::unique_ptr<CarvedHull> ImageStorage::carveHull() const {
  // No hull without frames or before a valid volume cube.
  if (intake_.frames().empty() || !volume_.cube().valid()) return nullptr;
  const ScopeTimer timer("carve");
  const TextureSource source = textureSource();
  auto hull = std::make_unique<CarvedHull>(volume_.cube(), kHullSide, source.evidence, source.board);
  carveFrames(*hull, intake_.frames(), binnedFrames(intake_.bins()), intake_.shape());
  hull->refine();
  return hull;
}

void ImageStorage::paint() {
  // A null frame when nothing is stored keeps storedFrame from clamping into an empty list.
  view_.paint(intake_.frames().empty() ? nullptr : &storedFrame(currentFrame_).message, cube());
}

void ImageStorage::drawVolume() {
  if (intake_.frames().empty() || busy()) return;
  view_.drawVolume(cube(), volume_);
}

void ImageStorage::drawPageMask(int32_t viewWidth, int32_t viewHeight) {
  if (!settings_.showPageMask || intake_.frames().empty()) return;
  maskOverlay_.draw(storedFrame(currentFrame_), intake_.shape(), settings_.board, viewWidth, viewHeight);
}

void ImageStorage::drawSlices() { view_.drawSlices(volume_); }

void ImageStorage::drawOverlay(int32_t index) {
  if (intake_.frames().empty()) return;
  view_.drawOverlay(storedFrame(index), volume_);
}

}  // namespace quorel
