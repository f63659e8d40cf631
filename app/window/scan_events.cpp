// The events of the input file, the frame store and the mesh making: a
// model file is shown; a frame stream (from the file or the camera) is read
// four frames per idle call, its end builds the volume, the build queues the
// mesh making, and the new mesh is shown.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <utility>

#include "app/app_settings.h"
#include "app/cell_size_setting.h"
#include "app/dialog/file_actions.h"
#include "app/events/event_codes.h"
#include "app/status/status_model.h"
#include "app/status/status_texts.h"
#include "app/window/scan_control.h"
#include "app/window/window_view.h"
#include "mesh/io/model_format.h"
#include "mesh/io/model_saving.h"
#include "mesh/triangle_mesh_tree.h"
#include "mesh/view/mesh_view.h"
#include "quorel/error.h"
#include "quorel/settings.h"
#include "scan/pipeline/image_storage.h"
#include "scan/pipeline/scan_session.h"

namespace quorel {

namespace {

constexpr const char* kRawSaveFile = "data.ns";  // "dsave": the frame stream, in the working directory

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

// A suffix of the model formats the loader reads (the intern .ns is a
// frame stream as well).
bool namesModelFormat(const std::string& path) {
  const std::optional<ModelFormat> format = nameFormatOf(path);
  return format && *format != ModelFormat::Intern;
}

}  // namespace

void ScanControl::readScanSettings() {
  if (session_) session_->setSettings(settingsReader_.read(getRoot()));
}

void ScanControl::onScanEvent(const pnt& node) {
  try {
    runScanEvent(node.child("eventType").rInt());
  } catch (const char* message) {
    failScanFinish(message);  // a scripted scan ends here; the event loop reports the message
    throw;
  }
}

void ScanControl::failScanFinish(const std::string& reason) {
  if (finishScanPath_.empty()) return;
  finishScanPath_.clear();
  finishFailure_ = reason;
  window_.quit();
}

void ScanControl::runScanEvent(int32_t type) {
  switch (type) {
    case EVENT_READ:
      readInputFile();
      break;
    case EVENT_CONT:
      pumpFrameSource();
      break;
    case EVENT_BP:
      view_.showCameraView();  // the build shows the frames it works on
      [[fallthrough]];
    case EVENT_BP_STEP:
    case EVENT_MM_STEP:
      if (session_) stepOrAsk(*session_, scanRequestOfEvent(type));
      window_.stepPreview();
      window_.redisplay();  // the build's progress, or its volume
      break;
    case EVENT_MM:
      if (!session_) break;
      status_.phase(kMakingMeshText);
      stepOrAsk(*session_, ScanRequest::Mesh);
      break;
    case EVENT_CAPTURE:
      cancelScanJob();  // the capture replaces the frames it reads
      stop_ = false;
      view_.showCameraView();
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

void ScanControl::onScanStageEnded(ScanStage stage, bool done) {
  switch (stage) {
    case ScanStage::Stream:
      break;
    case ScanStage::Volume:
      if (!done) failScanFinish("no volume was built (no frame of the stream was stored)");
      if (session_) view_.centreOnCube(session_->storage().volumeCube());
      window_.redisplay();
      break;
    case ScanStage::Mesh:
      showMadeMesh(done);
      break;
  }
  showStageStatus(stage, done);
  // The terminal's one line for the stage: what the status line says now.
  out_ << status_.text() << "\n" << std::flush;
}

void ScanControl::readInputFile() {
  const std::string& path = appSettings().inputPath;
  if (!path.empty()) {
    // What is loaded replaces what the build would show.
    cancelScanJob();
    try {
      // Loaded and prepared aside: the shown model changes only on success.
      const std::vector<std::string> losses = view_.showModelFile(path.c_str());
      // A load that lost parts says what; otherwise the line gives the size.
      const int64_t triangles = triangleCount(view_.meshView()->root);
      status_.show(losses.empty() ? shownModelText(loadedText(path, triangles)) : loadedText(path, triangles, losses));
    } catch (const char*) {
      // A file named as a model is one that failed: its reader says why
      // (read as a stream it would only say "No images Error").
      if (namesModelFormat(path)) throw;
      // Not a model: a saved frame stream. A file that cannot be opened
      // raises here, and the event loop reports it.
      if (session_) {
        view_.showCameraView();
        stop_ = false;  // a new stream starts unstopped
        session_->storage().setDebugFolder(debugFolderOf(finishScanPath_, path));
        session_->start(path);
        streamName_ = path;
        showStreamStatus();
        return window_.redisplay();
      }
    }
  }
  window_.queueEvent(EVENT_CONT);
  window_.redisplay();
}

bool ScanControl::sourceRunning() const {
  if (!session_) return false;
  const FrameIntake& intake = session_->storage().intake();
  return intake.capturing() || intake.readingFile();
}

void ScanControl::pumpFrameSource() {
  if (!session_) return window_.display();
  const FrameIntake& intake = session_->storage().intake();
  const bool sourceRan = intake.capturing() || intake.readingFile();
  // A stop is used once: a later source starts unstopped.
  if (std::exchange(stop_, false)) session_->stopStream();
  stepOrAsk(*session_, ScanRequest::Feed);
  if (sourceRan) showStreamStatus();
  window_.stepPreview();
  // Also after the last pump, so that the slider reaches its frames.
  if (hasFrameSlider()) frameSliderKey("max") = static_cast<float>(session_->storage().storedFrames());
  window_.display();
}

void ScanControl::showMadeMesh(bool made) {
  window_.redisplay();
  if (made) view_.showMadeMesh(meshRoot(session_->storage().result()), session_->storage().volumeCube());
  // Otherwise the pass said why, and the shown mesh stays.
  if (!finishScanPath_.empty()) finishScan(made);
}

void ScanControl::finishScan(bool made) {
  if (!made) return failScanFinish("no mesh was made (the volume holds no surface above the threshold)");
  const std::string path = std::exchange(finishScanPath_, {});
  window_.screenshotThenQuit(finishScreenshot_);
  window_.redisplay();
  try {
    // The shown model, as the "save mesh" dialog saves it.
    const MeshView* shown = view_.meshView();
    saveModel(shown ? shown->root : meshRoot(session_->storage().result()), path, configuredModelUnits(getRoot()));
  } catch (const char* message) {
    finishFailure_ = message;  // reported by the event loop; the window still ends, with status 1
    throw;
  }
}

void ScanControl::saveRawStream() {
  requireFramesToSave(session_ ? &session_->storage() : nullptr);
  session_->storage().saveRaw(kRawSaveFile);
  window_.redisplay();
}

float ScanControl::limitFrameIndex(float value) const {
  const int32_t frames = session_ ? session_->storage().storedFrames() : 0;
  if (frames == 0 || !std::isfinite(value)) return value;
  return std::clamp(value, 0.0f, static_cast<float>(frames - 1));
}

void ScanControl::onFrameSlider(float value) {
  // The slider stops at the first and the last stored frame: dragged to
  // its end (the frame count) it shows the last frame and says so. Only a
  // finite value becomes a frame index, which processFrame clamps.
  const float limited = limitFrameIndex(value);
  if (limited != value && hasFrameSlider()) frameSliderKey("value") = limited;
  if (session_ && std::isfinite(limited)) {
    ImageStorage& storage = session_->storage();
    const int32_t index = static_cast<int32_t>(std::clamp(limited, -1.0f, static_cast<float>(storage.storedFrames())));
    // Another frame chosen: the camera view shows again (Home hides it).
    if (index != storage.currentFrame()) view_.showCameraView();
    storage.processFrame(index);
  }
  window_.redisplay();
}

}  // namespace quorel
