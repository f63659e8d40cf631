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

// The view as it opens: looking at the printed page from about 45 degrees.
constexpr float kStartDolly = -130.0f;
constexpr float kStartRotation[4] = {-0.6451690f, 0.0669568f, -0.7589340f, -0.0573811f};  // x, y, z, w
}  // namespace

AppWindow::AppWindow(std::ostream& out) : out_(out), events_(*this, glutElapsedMs, out) {
  manip_.translateBinding = {1, 2};
  manip_.dolly = Imath::V3f(0.0f, 0.0f, kStartDolly);
  manip_.setRotation(kStartRotation[0], kStartRotation[1], kStartRotation[2], kStartRotation[3]);
  homeRotation_ = manip_.rotation;
  trackballMoved();
  status_.changed = [this] { redisplay(); };
  events_.failed = [this](const char* message) { status_.showError(userMessage(message)); };
  if (const char* path = std::getenv("QUOREL_SCREENSHOT")) screenshotPath_ = path;
  if (const char* path = std::getenv("QUOREL_FINISH_SCAN"); path != nullptr && *path != '\0') {
    finishScanPath_ = path;
    finishScreenshot_ = std::exchange(screenshotPath_, {});
  }
  // A scripted run (QUOREL_FINISH_SCAN) has nobody to ask.
  dialogs_ = std::make_unique<WindowDialogs>(*this, events_, out_, !finishScanPath_.empty());
}

AppWindow::~AppWindow() {
  removeGlutCallbacks();
  events_.setInterceptor(nullptr);
  // The painters' font textures and the view's buffers need the GL
  // context: they go first.
  dialogs_.reset();
  panels_.reset();
  ui_.reset();
  scene_.reset();
  meshView_.reset();
  previewPane_.releaseInset();
  session_.reset();
  if (windowOpen_) releaseGPU();
}

void AppWindow::setUp() {
  try {
    addPreviewCheck(getRoot());
    initGPU(std::make_unique<GlutWindow>());
    windowOpen_ = true;
    ui_ = std::make_unique<UiContext>();
    panels_ = std::make_unique<Panels>(*ui_, static_cast<PanelEvents&>(*this), out_);
    meshView_ = std::make_shared<MeshView>();
    meshView_->minTriangles = 0;  // every mesh with a triangle is drawn
    scene_ = std::make_unique<Scene>(*meshView_);
    if (getDebugLevel() != 0) getRoot().dump("getConfig::");
    session_ = std::make_unique<ScanSession>(scanListener_, settingsReader_.read(getRoot()));
    previewPane_.open(session_->storage());
    session_->buildInSteps(BuildPacing{});  // the window answers during a build
    installGlutCallbacks(*this);
    const Imath::V2i size = startWindowSizeOfScreen();
    glutReshapeWindow(size.x, size.y);
    view_.anaglyph = false;
    stop_ = false;
    view_.polygonMode = kSolid;
    queueEvent(EVENT_READ);
    glutSetWindowTitle("quorel");
  } catch (...) {
    traceLabel(out_, "ERRPR") << std::flush;
    throw;
  }
}

void AppWindow::run() {
  if (!finishScanPath_.empty()) {
    // A target that cannot be written would fail only after the whole scan.
    try {
      checkSaveTarget(finishScanPath_);
    } catch (const char* message) {
      raiseError("QUOREL_FINISH_SCAN: %s", message);
    }
  }
  setUp();
  // The GLUT main loop, driven here: glutMainLoop takes GLUT down when it
  // returns, before the widgets and the window are released. Closing the
  // window ends the process through GLUT (status 0).
  while (!quitRequested_) {
    glutMainLoopEvent();
    idleCallback();
  }
  if (!finishFailure_.empty()) raiseError("QUOREL_FINISH_SCAN: %s", finishFailure_.c_str());
}

void AppWindow::stepPreview() {
  if (session_ && previewPane_.step(session_->storage(), previewVisible())) redisplay();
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

void AppWindow::trackballMoved() { view_.transform = manip_.viewTransform(); }

int32_t AppWindow::openMenu() const { return panels_ ? panels_->openMenu() : 0; }

}  // namespace quorel
