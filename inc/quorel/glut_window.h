#pragma once
// The GLUT window that carries the process's GL context; the holder that
// initGPU takes in the application, the GL tests and the benchmarks:
//
//   initGPU(std::make_unique<GlutWindow>());
//
// It lives in its own small library (quorel_glut) so that the GPU layer and
// the libraries above it do not depend on GLUT; only what owns the window
// (the application, tests, benchmarks) links it.

#include "quorel/gpu_util.h"

namespace quorel {

class GlutWindow : public GlWindow {
 public:
  // Initialises GLUT once per process (argument list "single4"), then makes
  // a 10 x 10 RGBA, double-buffered window with depth at 0, 0 titled
  // "glutFrame", whose context is current afterwards. Raises "GlutWindow:
  // cannot open the display \"%s\" (OpenGL needs an X display; run under
  // xvfb-run)" when no X display is reachable, where GLUT itself would end
  // the process. Making a second window makes its context the current one;
  // destroying a window leaves no context current.
  GlutWindow();
  ~GlutWindow() override;
  GlutWindow(const GlutWindow&) = delete;
  GlutWindow& operator=(const GlutWindow&) = delete;

  int id() const { return id_; }

  // Resizes the window to width x height pixels and waits (at most about a
  // second) until the window system has applied it, so that the next frame
  // draws at that size. Raises "GlutWindow: the window stays %d x %d" when
  // the size does not arrive.
  void resize(int width, int height);

 private:
  int id_ = 0;
};

}  // namespace quorel
