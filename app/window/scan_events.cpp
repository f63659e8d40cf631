// The events that belong to the input file, the frame store, the mesh
// making and the file dialog. The mesh half of reading the input file is
// here; the frame store, the mesh making and the file dialog plug in as
// they join the application, until then their events change nothing.
#include <algorithm>

#include "app/app_settings.h"
#include "app/events/event_codes.h"
#include "app/scene/show_model_file.h"
#include "app/scene/view_transform.h"
#include "app/window/app_window.h"

void AppWindow::onScanEvent(const pnt& node) {
  if (node.child("eventType").rInt() == EVENT_READ) readInputFile();
}

void AppWindow::readInputFile() {
  const std::string& path = appSettings().inputPath;
  if (!path.empty() && meshView) {
    try {
      // Loaded and prepared aside: the shown model changes only on success.
      showModelFile(*meshView, path.c_str());
      manip.dolly = Imath::V3f(0.0f, 0.0f, kStartDollyZ);
      manip.setRotation(kLoadedModelRotation[0], kLoadedModelRotation[1], kLoadedModelRotation[2],
                        kLoadedModelRotation[3]);
      std::copy_n(meshView->center, 3, centre);
    } catch (const char*) {
      // Not a model: a frame stream, which the frame store reads once it joins.
    }
  }
  queueEvent(EVENT_CONT);
  redisplay();
}

void AppWindow::onFrameSlider(float) { redisplay(); }

void AppWindow::openFileDialog(int32_t action) { pendingFileAction = action; }
