// The events of the input file, the frame store and the mesh making: a
// model file is shown; a frame stream (from the file or the camera) is read
// four frames per idle call, its end builds the volume, the build queues the
// mesh making, and the new mesh is shown.
#include <algorithm>
#include <cassert>
#include <cmath>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <utility>

#include "app/app_settings.h"
#include "app/dialog/file_actions.h"
#include "app/events/event_codes.h"
#include "app/events/event_node.h"
#include "app/scene/show_model_file.h"
#include "app/scene/view_transform.h"
#include "app/status/status_texts.h"
#include "app/window/app_window.h"
#include "mesh/io/model_format.h"
#include "mesh/io/model_saving.h"
#include "mesh/triangle_mesh_tree.h"
#include "quorel/error.h"
#include "quorel/settings.h"
#include "scan/pipeline/image_storage.h"
#include "scan/pipeline/scan_session.h"

namespace quorel {

namespace {

constexpr const char* kRawSaveFile = "data.ns";  // "dsave": the frame stream, in the working directory

float& frameSliderKey(const char* key) { return getRoot().child("image").child("image").child(key).rFloat(); }

// The window's event for each stage the scan asks for, and back.
constexpr std::pair<ScanRequest, int32_t> kStageEvents[] = {
    {ScanRequest::Feed, EVENT_CONT}, {ScanRequest::Build, EVENT_BP},         {ScanRequest::BuildStep, EVENT_BP_STEP},
    {ScanRequest::Mesh, EVENT_MM},   {ScanRequest::MeshStep, EVENT_MM_STEP},
};

int32_t eventOfStage(ScanRequest request) {
  for (const auto& [stage, code] : kStageEvents)
    if (stage == request) return code;
  assert(false && "a scan request without an event");
  return EVENT_DISPLAY;
}

ScanRequest stageOfEvent(int32_t code) {
  for (const auto& [stage, event] : kStageEvents)
    if (event == code) return stage;
  assert(false && "an event that is no scan stage");
  return ScanRequest::Feed;
}

// The scan's step an event of the window stands for, at the window's pace:
// the step the session asked for, or, when the event is not that (a button,
// the Enter key), the stage asked for anew. A step event of a job that has
// ended or was cancelled does nothing.
void stepOrAsk(ScanSession& session, ScanRequest request) {
  if (session.next() == request)
    session.step(session.pacing());
  else if (request == ScanRequest::Build)
    session.ask(ScanStage::Volume);
  else if (request == ScanRequest::Mesh)
    session.ask(ScanStage::Mesh);
}

// Where the files of a debug level go ("res.ns", "debug.obj"): beside the
// mesh a scripted scan saves, else beside the stream read. The camera's
// scan without either writes them to the working folder, which follows the
// file dialog to the folder the user entered last.
std::filesystem::path debugFolderOf(const std::string& finishPath, const std::string& streamPath) {
  return std::filesystem::path(finishPath.empty() ? streamPath : finishPath).parent_path();
}

// A configuration without the frame slider has nothing to move.
bool hasFrameSlider() { return getRoot().has("image") && getRoot().child("image").has("image"); }

// A suffix of the model formats the loader reads (the intern .ns is a
// frame stream as well).
bool namesModelFormat(const std::string& path) {
  const std::optional<ModelFormat> format = nameFormatOf(path);
  return format && *format != ModelFormat::Intern;
}

}  // namespace

void WindowScanListener::queueStage(ScanRequest request) { window_.queueEvent(eventOfStage(request)); }

void WindowScanListener::redraw() { window_.dispatchEvent(makeEvent(EVENT_DISPLAY)); }

void WindowScanListener::showFrameIndex(int32_t index) {
  if (hasFrameSlider()) frameSliderKey("value") = static_cast<float>(index);
}

void WindowScanListener::stageEnded(ScanStage stage, bool done) { window_.onScanStageEnded(stage, done); }

void AppWindow::readScanSettings() {
  if (session_) session_->setSettings(settingsReader_.read(getRoot()));
}

void AppWindow::onScanEvent(const pnt& node) {
  try {
    runScanEvent(node.child("eventType").rInt());
  } catch (const char* message) {
    failScanFinish(message);  // a scripted scan ends here; the event loop reports the message
    throw;
  }
}

void AppWindow::failScanFinish(const std::string& reason) {
  if (finishScanPath_.empty()) return;
  finishScanPath_.clear();
  finishFailure_ = reason;
  quit();
}

void AppWindow::runScanEvent(int32_t type) {
  switch (type) {
    case EVENT_READ:
      readInputFile();
      break;
    case EVENT_CONT:
      pumpFrameSource();
      break;
    case EVENT_BP:
      view_.cameraView = true;  // the build shows the frames it works on
      [[fallthrough]];
    case EVENT_BP_STEP:
    case EVENT_MM_STEP:
      if (session_) stepOrAsk(*session_, stageOfEvent(type));
      stepPreview();
      redisplay();  // the build's progress, or its volume
      break;
    case EVENT_MM:
      if (!session_) break;
      status_.phase(kMakingMeshText);
      stepOrAsk(*session_, ScanRequest::Mesh);
      break;
    case EVENT_CAPTURE:
      cancelScanJob();  // the capture replaces the frames it reads
      stop_ = false;
      view_.cameraView = true;
      if (!session_) break;
      session_->storage().setDebugFolder(debugFolderOf(finishScanPath_, {}));
      session_->start(std::nullopt);  // a running source is released first
      streamName_.clear();
      showCaptureStatus();
      break;
    default:
      break;
  }
}

void AppWindow::onScanStageEnded(ScanStage stage, bool done) {
  switch (stage) {
    case ScanStage::Stream:
      break;
    case ScanStage::Volume:
      if (!done) failScanFinish("no volume was built (no frame of the stream was stored)");
      centreOnCube();
      redisplay();
      break;
    case ScanStage::Mesh:
      showMadeMesh(done);
      break;
  }
  showStageStatus(stage, done);
  // The terminal's one line for the stage: what the status line says now.
  out_ << status_.text() << "\n" << std::flush;
}

void AppWindow::readInputFile() {
  const std::string& path = appSettings().inputPath;
  if (!path.empty()) {
    // What is loaded replaces what the build would show.
    cancelScanJob();
    try {
      // Loaded and prepared aside: the shown model changes only on success.
      if (!meshView_) raiseError("no mesh view");
      const std::vector<std::string> losses = showModelFile(*meshView_, path.c_str());
      manip_.dolly = Imath::V3f(0.0f, 0.0f, kStartDollyZ);
      manip_.setRotation(kLoadedModelRotation[0], kLoadedModelRotation[1], kLoadedModelRotation[2],
                         kLoadedModelRotation[3]);
      trackballMoved();
      view_.centre = Imath::V3f(meshView_->center[0], meshView_->center[1], meshView_->center[2]);
      // A load that lost parts says what; otherwise the line gives the size.
      const int64_t triangles = triangleCount(meshView_->root);
      status_.show(losses.empty() ? shownModelText(loadedText(path, triangles)) : loadedText(path, triangles, losses));
      meshUnsaved_ = false;  // the shown model is the file
      fitViewToMesh();
    } catch (const char*) {
      // A file named as a model is one that failed: its reader says why
      // (read as a stream it would only say "No images Error").
      if (namesModelFormat(path)) throw;
      // Not a model: a saved frame stream. A file that cannot be opened
      // raises here, and the event loop reports it.
      if (session_) {
        view_.cameraView = true;
        stop_ = false;  // a new stream starts unstopped
        session_->storage().setDebugFolder(debugFolderOf(finishScanPath_, path));
        session_->start(path);
        streamName_ = path;
        showStreamStatus();
        return redisplay();
      }
    }
  }
  queueEvent(EVENT_CONT);
  redisplay();
}

bool AppWindow::sourceRunning() const {
  if (!session_) return false;
  const FrameIntake& intake = session_->storage().intake();
  return intake.capturing() || intake.readingFile();
}

void AppWindow::pumpFrameSource() {
  if (!session_) return display();
  const FrameIntake& intake = session_->storage().intake();
  const bool sourceRan = intake.capturing() || intake.readingFile();
  // A stop is used once: a later source starts unstopped.
  if (std::exchange(stop_, false)) session_->stopStream();
  stepOrAsk(*session_, ScanRequest::Feed);
  if (sourceRan) showStreamStatus();
  stepPreview();
  // Also after the last pump, so that the slider reaches its frames.
  if (hasFrameSlider()) frameSliderKey("max") = static_cast<float>(session_->storage().storedFrames());
  display();
}

void AppWindow::centreOnCube() {
  if (!session_) return;
  const CubePlacement& cube = session_->storage().volumeCube();
  view_.centre = Imath::V3f(cube.sizeX / 2, cube.sizeY / 2, cube.sizeZ / 2);
}

void AppWindow::showMadeMesh(bool made) {
  redisplay();
  if (made) {
    // A mesh the view cannot take raises to the event loop, which reports
    // it; the view keeps the model it had.
    if (meshView_) meshView_->showModel(meshRoot(session_->storage().result()));
    meshUnsaved_ = true;
    manip_.dolly = Imath::V3f(0.0f, 0.0f, kStartDollyZ);
    trackballMoved();
    centreOnCube();
    fitViewToMesh();  // centred on the mesh itself, filling the view
  }
  // Otherwise the pass said why, and the shown mesh stays.
  if (!finishScanPath_.empty()) finishScan(made);
}

void AppWindow::finishScan(bool made) {
  if (!made) return failScanFinish("no mesh was made (the volume holds no surface above the threshold)");
  const std::string path = std::exchange(finishScanPath_, {});
  screenshotPath_ = finishScreenshot_;
  quitAfterScreenshot_ = true;
  redisplay();
  try {
    // The shown model, as the "save mesh" dialog saves it.
    saveModel(meshView_ ? meshView_->root : meshRoot(session_->storage().result()), path);
  } catch (const char* message) {
    finishFailure_ = message;  // reported by the event loop; the window still ends, with status 1
    throw;
  }
}

void AppWindow::saveRawStream() {
  requireFramesToSave(session_ ? &session_->storage() : nullptr);
  session_->storage().saveRaw(kRawSaveFile);
  redisplay();
}

float AppWindow::limitFrameIndex(float value) const {
  const int32_t frames = session_ ? session_->storage().storedFrames() : 0;
  if (frames == 0 || !std::isfinite(value)) return value;
  return std::clamp(value, 0.0f, static_cast<float>(frames - 1));
}

void AppWindow::onFrameSlider(float value) {
  // The slider stops at the first and the last stored frame: dragged to
  // its end (the frame count) it shows the last frame and says so. Only a
  // finite value becomes a frame index, which processFrame clamps.
  const float limited = limitFrameIndex(value);
  if (limited != value && hasFrameSlider()) frameSliderKey("value") = limited;
  if (session_ && std::isfinite(limited)) {
    ImageStorage& storage = session_->storage();
    const int32_t index = static_cast<int32_t>(std::clamp(limited, -1.0f, static_cast<float>(storage.storedFrames())));
    // Another frame chosen: the camera view shows again (Home hides it).
    if (index != storage.currentFrame()) view_.cameraView = true;
    storage.processFrame(index);
  }
  redisplay();
}

}  // namespace quorel
