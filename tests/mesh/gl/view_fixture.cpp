/*
 * Implements the mesh view fixture: SetUp sizes the test window and makes a fresh view, drawOrtho
 * sets a fixed orthographic camera and depth test, draws with the view's program bound and reads
 * the window back. The free helpers build quads, set display colours and count live GL buffer
 * names.
 */
#include "mesh/gl/view_fixture.h"

#include "quorel/gl_entry.h"
#include "quorel/gpu_readback.h"

namespace quorel {

void MeshViewTest::SetUp() {
  GlTest::SetUp();
  // Stops when the base setup skipped or failed, leaving view null.
  if (IsSkipped() || HasFatalFailure()) return;
  resizeTestWindow(kSide, kSide);
  view = std::make_unique<MeshView>();
  view->minTriangles = 0;  // as the application sets it
}

RgbImage MeshViewTest::drawOrtho(bool selectMode) {
  getGPU()->unsetTarget();
  glViewport(0, 0, kSide, kSide);
  glClearColor(0, 0, 0, 0);
  glDepthMask(GL_TRUE);
  // The depth mask is turned on first so the clear also resets depth, which the depth tests of
  // every draw rely on.
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, 4, 0, 4, -10, 10);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  getGPU()->setProgram(&view->program());
  view->program().setUniformFloat("ampl", 1.0f);
  view->draw(selectMode);
  getGPU()->setProgram(nullptr);
  glDisable(GL_DEPTH_TEST);
  return {kSide, kSide, readFramebufferRgb(kSide, kSide)};
}

pnt quad(float x0, float y0, float x1, float y1, float z, bool facingAway) {
  const std::vector<float> corners = {x0, y0, z, x1, y0, z, x1, y1, z, x0, y1, z};
  return facingAway ? makeMesh(corners, {0, 2, 1, 0, 3, 2}) : makeMesh(corners, {0, 1, 2, 0, 2, 3});
}

void setColour(const pnt& mesh, int r, int g, int b) {
  mesh.remove("color", false);
  mesh.addArray("color", intArray({r, g, b}));
}

int liveBufferCount() {
  constexpr GLuint kNamesChecked = 4096;
  const auto isBuffer = reinterpret_cast<PFNGLISBUFFERARBPROC>(glext::lookup("glIsBufferARB"));
  int n = 0;
  // Only names 1 to 4096 are tested; a buffer with a higher name is not counted.
  for (GLuint name = 1; name <= kNamesChecked; ++name) n += isBuffer(name) ? 1 : 0;
  return n;
}

}  // namespace quorel
