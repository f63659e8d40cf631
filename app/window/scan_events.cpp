// The events that belong to the frame store, the mesh making and the file
// dialog. They plug in here as those parts join the application; until
// then these events change nothing.
#include "app/window/app_window.h"

void AppWindow::onScanEvent(const pnt&) {}

void AppWindow::onFrameSlider(float) { redisplay(); }

void AppWindow::openFileDialog(int32_t action) { pendingFileAction = action; }
