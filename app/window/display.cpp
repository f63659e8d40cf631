// One frame of the window: the scene (app/scene/: the frame store's camera
// view and volume cube, and the mesh view lit under the trackball's
// transform), the widgets on top (app/panels/), the swap.
#include <GL/freeglut.h>
#include <GL/gl.h>

#include <exception>
#include <string>
#include <utility>

#include "app/dialog/file_dialog.h"
#include "app/scene/display_frame.h"
#include "app/scene/scene.h"
#include "app/ui/ui_context.h"
#include "app/window/app_window.h"
#include "quorel/gpu_readback.h"
#include "quorel/gpu_util.h"
#include "scan/pipeline/image_storage.h"

namespace quorel {

namespace {
// Runs `step`, keeping the first failure for later so that the rest of the
// frame is still drawn.
template <class Step>
void keepFirstFailure(std::exception_ptr& failure, Step&& step) {
  try {
    step();
  } catch (...) {
    if (!failure) failure = std::current_exception();
  }
}

}  // namespace

void AppWindow::drawScene() {
  FrameStoreDrawing store;
  if (ScanSession* session = scan_.session()) {
    ImageStorage& storage = session->storage();
    store.cameraView = [&storage](int w, int h) {
      storage.setViewSize(w, h);
      storage.paint();
      storage.drawPageMask(w, h);
    };
    store.volumeCube = [&storage] { storage.drawVolume(); };
  }
  view_.drawScene(store);
}

void AppWindow::drawUI() {
  if (panels_)
    panels_->drawUI(width(), height(), helpShown(), [this] {
      if (ui_) scan_.drawBuildProgress(*ui_, width(), height());
    });
  dialogs_->drawQuestion();
}

void AppWindow::drawMenuBar(const pnt& root) {
  if (panels_) panels_->drawMenuBar(root);
}

void AppWindow::drawPanel(const pnt& map, int depth) {
  if (panels_) panels_->drawPanel(map, depth);
}

void AppWindow::saveRequestedScreenshot() {
  // The first frame whose widgets stand where they belong.
  if (screenshotPath_.empty() || (ui_ && !ui_->layoutSettled())) return;
  const std::string path = std::exchange(screenshotPath_, {});
  saveBottomUpPng(path, width(), height(), 3, readFramebufferRgb(width(), height()));
}

void AppWindow::screenshotThenQuit(const std::string& path) {
  screenshotPath_ = path;
  quitAfterScreenshot_ = true;
}

void AppWindow::renderFrame() {
  std::exception_ptr failure;
  keepFirstFailure(failure, [this] {
    if (GpuContext* gpu = getGPU()) gpu->unsetTarget();
    glViewport(0, 0, width(), height());
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    drawScene();
  });
  // A failing scene must not hide the widgets: they are the way out.
  keepFirstFailure(failure, [this] {
    resetStateAfterScene();
    drawViewGuides();
  });
  keepFirstFailure(failure, [this] {
    resetStateAfterScene();
    drawUI();
  });
  keepFirstFailure(failure, [this] { drawStatusLine(); });
  if (failure) std::rethrow_exception(failure);
}

void AppWindow::display() {
  if (width() == 0 || height() == 0) return;  // minimised: not counted as shown
  // Frames asked for while the file dialog is open (a scan's progress)
  // show the dialog, not the scene under it.
  if (dialogs_->displayOpenDialog()) return;
  std::exception_ptr failure;
  keepFirstFailure(failure, [this] { renderFrame(); });
  keepFirstFailure(failure, [this] { saveRequestedScreenshot(); });
  glutSwapBuffers();
  if (quitAfterScreenshot_ && screenshotPath_.empty()) quit();
  // Counted even after a failure: queued events wait for the first frame,
  // and a frame that fails every time must not hold them back for ever.
  events_.displayed = true;
  if (ui_ && !ui_->layoutSettled()) redisplay();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace quorel
