#include "quorel/glut_window.h"

#include <GL/freeglut.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "quorel/error.h"

namespace quorel {

namespace {

bool glutInitialised = false;

// GLUT mode 18: RGBA, double-buffered, with depth buffer.
constexpr unsigned kDisplayMode = GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH;

void initialiseGlutOnce() {
  if (glutInitialised) return;
  // freeglut ends the process when it cannot open the display; find out
  // first. The probe stays connected until GLUT is: an X server without
  // clients resets, and refuses connections while it does.
  Display* probe = XOpenDisplay(nullptr);
  if (probe == nullptr) {
    const char* display = std::getenv("DISPLAY");
    raiseError("GlutWindow: cannot open the display \"%s\" (OpenGL needs an X display; run under xvfb-run)",
               display != nullptr ? display : "");
  }
  static char programName[] = "single4";
  static char* argv[] = {programName, nullptr};
  int argc = 1;
  glutInit(&argc, argv);
  XCloseDisplay(probe);
  glutInitialised = true;
}

}  // namespace

GlutWindow::GlutWindow() {
  initialiseGlutOnce();
  glutInitDisplayMode(kDisplayMode);
  glutInitWindowSize(10, 10);
  glutInitWindowPosition(0, 0);
  id_ = glutCreateWindow("glutFrame");
  // GLUT insists on a display callback once its events are processed; the
  // owner of the window replaces this one when it draws through GLUT.
  glutDisplayFunc([] {});
}

GlutWindow::~GlutWindow() {
  if (id_ != 0) glutDestroyWindow(id_);
}

void GlutWindow::resize(int width, int height) {
  constexpr int kAttempts = 200;
  constexpr auto kPause = std::chrono::milliseconds(5);
  glutSetWindow(id_);
  glutReshapeWindow(width, height);
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    glutMainLoopEvent();
    if (glutGet(GLUT_WINDOW_WIDTH) == width && glutGet(GLUT_WINDOW_HEIGHT) == height) {
      // Software drivers look at the drawable's size again after a swap.
      glutSwapBuffers();
      return;
    }
    std::this_thread::sleep_for(kPause);
  }
  raiseError("GlutWindow: the window stays %d x %d", glutGet(GLUT_WINDOW_WIDTH), glutGet(GLUT_WINDOW_HEIGHT));
}

}  // namespace quorel
