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
#include "quorel/settings.h"
#include "scan/store/image_storage.h"

namespace {

constexpr const char* kRawSaveFile = "data.ns";  // "dsave": the frame stream, in the working directory

float& frameSliderKey(const char* key) { return getRoot().child("image").child("image").child(key).rFloat(); }

}  // namespace

void WindowStoreEvents::queueEvent(const pnt& event) { window_.queueEvent(event); }

void WindowStoreEvents::dispatchEvent(const pnt& event) { window_.dispatchEvent(event); }

void WindowStoreEvents::showFrameIndex(int32_t index) {
  // A configuration without the frame slider has nothing to move.
  if (getRoot().has("image") && getRoot().child("image").has("image"))
    frameSliderKey("value") = static_cast<float>(index);
}

void AppWindow::onScanEvent(const pnt& node) {
  switch (node.child("eventType").rInt()) {
    case EVENT_READ:
      readInputFile();
      break;
    case EVENT_CONT:
      pumpFrameSource();
      break;
    case EVENT_BP:
      if (storage) storage->buildVolume();
      centreOnCube();
      redisplay();
      break;
    case EVENT_MM:
      makeAndShowMesh();
      break;
    case EVENT_CAPTURE:
      stop = false;
      if (storage) storage->startSource(std::nullopt);  // a running source is released first
      queueEvent(EVENT_CONT);
      break;
    default:
      break;
  }
}

void AppWindow::readInputFile() {
  const std::string& path = appSettings().inputPath;
  if (!path.empty()) {
    try {
      // Loaded and prepared aside: the shown model changes only on success.
      if (!meshView) throw "no mesh view";
      showModelFile(*meshView, path.c_str());
      manip.dolly = Imath::V3f(0.0f, 0.0f, kStartDollyZ);
      manip.setRotation(kLoadedModelRotation[0], kLoadedModelRotation[1], kLoadedModelRotation[2],
                        kLoadedModelRotation[3]);
      std::copy_n(meshView->center, 3, centre);
    } catch (const char*) {
      // Not a model: a saved frame stream. A file that cannot be opened
      // raises here, and the event loop reports it.
      if (storage) storage->startSource(path);
    }
  }
  queueEvent(EVENT_CONT);
  redisplay();
}

void AppWindow::pumpFrameSource() {
  if (!storage) return display();
  // A stop is used once: a later source starts unstopped.
  if (storage->pumpSource(std::exchange(stop, false))) queueEvent(EVENT_CONT);
  // Also after the last pump, so that the slider reaches its frames.
  if (getRoot().has("image") && getRoot().child("image").has("image"))
    frameSliderKey("max") = static_cast<float>(storage->frameCount);
  display();
}

void AppWindow::centreOnCube() {
  if (!storage) return;
  centre[0] = storage->volumeCube.sizeX / 2;
  centre[1] = storage->volumeCube.sizeY / 2;
  centre[2] = storage->volumeCube.sizeZ / 2;
}

void AppWindow::makeAndShowMesh() {
  if (!storage) return;
  const bool made = storage->makeMesh0();
  redisplay();
  if (made) {
    // A mesh the view cannot take raises to the event loop, which reports
    // it; the view keeps the model it had.
    if (meshView) meshView->showModel(storage->result);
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
  if (made) saveModel(storage->result, path);  // a failure is reported; the window still ends
}

void AppWindow::saveRawStream() {
  if (storage) storage->saveRaw(kRawSaveFile);
  redisplay();
}

void AppWindow::onFrameSlider(float value) {
  // The slider's value is not limited (keys and the wheel move it freely):
  // only a finite value becomes a frame index, which processFrame clamps.
  if (storage && std::isfinite(value)) {
    const float limited = std::clamp(value, -1.0f, static_cast<float>(storage->frameCount));
    storage->processFrame(static_cast<int32_t>(limited));
  }
  redisplay();
}
