// The events of the input file, the frame store and the mesh making: a
// model file is shown; a frame stream (from the file or the camera) is read
// four frames per idle call, its end builds the volume, the build queues the
// mesh making, and the new mesh is shown.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <utility>

#include "app/app_settings.h"
#include "app/events/event_codes.h"
#include "app/scene/show_model_file.h"
#include "app/scene/view_transform.h"
#include "app/window/app_window.h"
#include "mesh/io/model_saving.h"
#include "quorel/error.h"
#include "quorel/settings.h"
#include "scan/store/image_storage.h"

namespace {

constexpr const char* kRawSaveFile = "data.ns";  // "dsave": the frame stream, in the working directory

float& frameSliderKey(const char* key) { return getRoot().child("image").child("image").child(key).rFloat(); }

}  // namespace

void WindowScanListener::queueEvent(const pnt& event) { window_.queueEvent(event); }

void WindowScanListener::dispatchEvent(const pnt& event) { window_.dispatchEvent(event); }

void WindowScanListener::showFrameIndex(int32_t index) {
  // A configuration without the frame slider has nothing to move.
  if (getRoot().has("image") && getRoot().child("image").has("image"))
    frameSliderKey("value") = static_cast<float>(index);
}

void WindowScanListener::stageEnded(ScanStage stage, bool done) { window_.onScanStageEnded(stage, done); }

void AppWindow::readScanSettings() {
  if (session) session->setSettings(settingsReader_.read(getRoot()));
}

void AppWindow::onScanEvent(const pnt& node) {
  const int32_t type = node.child("eventType").rInt();
  switch (type) {
    case EVENT_READ:
      readInputFile();
      break;
    case EVENT_CONT:
      pumpFrameSource();
      break;
    case EVENT_BP:
    case EVENT_MM:
      if (session) session->runStage(type);
      break;
    case EVENT_CAPTURE:
      stop = false;
      if (session) session->start(std::nullopt);  // a running source is released first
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
      centreOnCube();
      redisplay();
      break;
    case ScanStage::Mesh:
      showMadeMesh(done);
      break;
  }
}

void AppWindow::readInputFile() {
  const std::string& path = appSettings().inputPath;
  if (!path.empty()) {
    try {
      // Loaded and prepared aside: the shown model changes only on success.
      if (!meshView) raiseError("no mesh view");
      showModelFile(*meshView, path.c_str());
      manip.dolly = Imath::V3f(0.0f, 0.0f, kStartDollyZ);
      manip.setRotation(kLoadedModelRotation[0], kLoadedModelRotation[1], kLoadedModelRotation[2],
                        kLoadedModelRotation[3]);
      std::copy_n(meshView->center, 3, centre);
    } catch (const char*) {
      // Not a model: a saved frame stream. A file that cannot be opened
      // raises here, and the event loop reports it.
      if (session) {
        session->start(path);
        return redisplay();
      }
    }
  }
  queueEvent(EVENT_CONT);
  redisplay();
}

void AppWindow::pumpFrameSource() {
  if (!session) return display();
  // A stop is used once: a later source starts unstopped.
  session->runStage(EVENT_CONT, std::exchange(stop, false));
  // Also after the last pump, so that the slider reaches its frames.
  if (getRoot().has("image") && getRoot().child("image").has("image"))
    frameSliderKey("max") = static_cast<float>(session->storage().storedFrames());
  display();
}

void AppWindow::centreOnCube() {
  if (!session) return;
  const CubePlacement& cube = session->storage().volumeCube();
  centre[0] = cube.sizeX / 2;
  centre[1] = cube.sizeY / 2;
  centre[2] = cube.sizeZ / 2;
}

void AppWindow::showMadeMesh(bool made) {
  redisplay();
  if (made) {
    // A mesh the view cannot take raises to the event loop, which reports
    // it; the view keeps the model it had.
    if (meshView) meshView->showModel(session->storage().result());
    manip.dolly = Imath::V3f(0.0f, 0.0f, kStartDollyZ);
    centreOnCube();
  }
  // Otherwise the pass said why, and the shown mesh stays.
  if (!finishScanPath_.empty()) finishScan(made);
}

void AppWindow::finishScan(bool made) {
  const std::string path = std::exchange(finishScanPath_, {});
  screenshotPath_ = made ? finishScreenshot_ : std::string();
  quitAfterScreenshot_ = true;
  redisplay();
  if (made) saveModel(session->storage().result(), path);  // a failure is reported; the window still ends
}

void AppWindow::saveRawStream() {
  if (session) session->storage().saveRaw(kRawSaveFile);
  redisplay();
}

void AppWindow::onFrameSlider(float value) {
  // The slider's value is not limited (keys and the wheel move it freely):
  // only a finite value becomes a frame index, which processFrame clamps.
  if (session && std::isfinite(value)) {
    ImageStorage& storage = session->storage();
    const float limited = std::clamp(value, -1.0f, static_cast<float>(storage.storedFrames()));
    storage.processFrame(static_cast<int32_t>(limited));
  }
  redisplay();
}
