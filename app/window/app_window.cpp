#include "app/window/app_window.h"

#include <GL/freeglut.h>

#include <cstdlib>
#include <ostream>
#include <utility>

#include "app/dialog/file_dialog.h"
#include "app/events/event_codes.h"
#include "app/panels/added_widgets.h"
#include "app/scene/scene.h"
#include "app/status/status_texts.h"
#include "app/events/event_node.h"
#include "app/ui/ui_context.h"
#include "app/window/glut_callbacks.h"
#include "app/window/start_size.h"
#include "quorel/atomic_file.h"
#include "quorel/diag.h"
#include "quorel/glut_window.h"
#include "quorel/error.h"
#include "quorel/gpu_util.h"
#include "quorel/settings.h"

namespace quorel {

namespace {
int32_t glutElapsedMs() { return glutGet(GLUT_ELAPSED_TIME); }
}  // namespace

AppWindow::AppWindow(std::ostream& out)
    : out_(out),
      events_(*this, glutElapsedMs, out),
      view_([this] { redisplay(); }),
      scan_(static_cast<ScanWindow&>(*this), view_, status_, out) {
  status_.changed = [this] { redisplay(); };
  events_.failed = [this](const char* message) { status_.showError(userMessage(message)); };
  if (const char* path = std::getenv("QUOREL_SCREENSHOT")) screenshotPath_ = path;
  // A scripted scan takes its screenshot of the first frame with its mesh.
  if (scan_.scripted()) scan_.holdScreenshot(std::exchange(screenshotPath_, {}));
  // A scripted run (QUOREL_FINISH_SCAN) has nobody to ask.
  dialogs_ = std::make_unique<WindowDialogs>(*this, events_, out_, scan_.scripted());
}

AppWindow::~AppWindow() {
  removeGlutCallbacks();
  events_.setInterceptor(nullptr);
  // The painters' font textures and the view's buffers need the GL
  // context: they go first.
  dialogs_.reset();
  panels_.reset();
  ui_.reset();
  view_.releaseGL();
  previewPane_.releaseInset();
  scan_.close();
  if (windowOpen_) releaseGPU();
}

void AppWindow::setUp() {
  try {
    addPreviewCheck(getRoot());
    initGPU(std::make_unique<GlutWindow>());
    windowOpen_ = true;
    ui_ = std::make_unique<UiContext>();
    panels_ = std::make_unique<Panels>(*ui_, static_cast<PanelEvents&>(*this), out_);
    view_.openGL();
    if (getDebugLevel() != 0) getRoot().dump("getConfig::");
    scan_.open();
    previewPane_.open(scan_.session()->storage());
    installGlutCallbacks(*this);
    const Imath::V2i size = startWindowSizeOfScreen();
    glutReshapeWindow(size.x, size.y);
    queueEvent(EVENT_READ);
    glutSetWindowTitle("quorel");
  } catch (...) {
    traceLabel(out_, "ERRPR") << std::flush;
    throw;
  }
}

void AppWindow::run() {
  scan_.checkFinishTarget();
  setUp();
  // The GLUT main loop, driven here: glutMainLoop takes GLUT down when it
  // returns, before the widgets and the window are released. Closing the
  // window ends the process through GLUT (status 0).
  while (!quitRequested_) {
    glutMainLoopEvent();
    idleCallback();
  }
  scan_.raiseFinishFailure();
}

void AppWindow::stepPreview() {
  if (const ScanSession* session = scan_.session(); session && previewPane_.step(session->storage(), view_.previewVisible()))
    redisplay();
}

void AppWindow::idleCallback() {
  events_.idle();
  stepPreview();
}

void AppWindow::quit() { quitRequested_ = true; }

void AppWindow::redisplay() {
  if (windowOpen_) glutPostRedisplay();
}

void AppWindow::queueEvent(int32_t code) { events_.queueEvent(makeEvent(code)); }

int32_t AppWindow::openMenu() const { return panels_ ? panels_->openMenu() : 0; }

}  // namespace quorel
