// One frame of the window: the scene, the widgets on top, the swap.
#include <GL/freeglut.h>
#include <GL/gl.h>

#include <exception>
#include <string>
#include <utility>

#include "app/dialog/file_dialog.h"
#include "app/scene/display_frame.h"
#include "app/ui/ui_context.h"
#include "app/window/app_window.h"
#include "quorel/gpu_readback.h"
#include "quorel/gpu_util.h"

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

void AppWindow::saveRequestedScreenshot() {
  // The first frame whose widgets stand where they belong.
  if (screenshotPath_.empty() || (ui && !ui->layoutSettled())) return;
  const std::string path = std::exchange(screenshotPath_, {});
  saveBottomUpPng(path, width, height, 3, readFramebufferRgb(width, height));
}

void AppWindow::renderFrame() {
  std::exception_ptr failure;
  keepFirstFailure(failure, [this] {
    if (GpuContext* gpu = getGPU()) gpu->unsetTarget();
    glViewport(0, 0, width, height);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    drawScene();
  });
  // A failing scene must not hide the widgets: they are the way out.
  keepFirstFailure(failure, [this] {
    resetStateAfterScene();
    drawUI();
  });
  if (failure) std::rethrow_exception(failure);
}

void AppWindow::display() {
  if (width == 0 || height == 0) return;  // minimised: not counted as shown
  // Frames asked for while the file dialog is open (a scan's progress)
  // show the dialog, not the scene under it.
  if (openDialog) return openDialog->display();
  std::exception_ptr failure;
  keepFirstFailure(failure, [this] { renderFrame(); });
  keepFirstFailure(failure, [this] { saveRequestedScreenshot(); });
  glutSwapBuffers();
  if (quitAfterScreenshot_ && screenshotPath_.empty()) quit();
  // Counted even after a failure: queued events wait for the first frame,
  // and a frame that fails every time must not hold them back for ever.
  events.displayed = true;
  if (ui && !ui->layoutSettled()) redisplay();
  if (failure) std::rethrow_exception(failure);
}
