/*
 * Draws one window frame in a fixed order: clear, scene, state reset, widget pass, swap. The two
 * drawing steps run under runReported, so a C-string thrown by either is logged and the frame
 * still reaches the widgets and the swap.
 */
#include "app/scene/display_frame.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <ostream>

#include "quorel/diag.h"
#include "quorel/gpu_util.h"

namespace quorel {

namespace {

void runReported(const std::function<void()>& step) {
  // An empty step is skipped; only C-string throws are caught, so a std::exception thrown by a
  // step leaves displayFrame.
  if (!step) return;
  try {
    step();
  } catch (const char* message) {
    diag() << "\n catch \n" << message << std::flush;
  }
}

}  // namespace

void resetStateAfterScene() {
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  resetFixedFunctionTexturing();
  // Exactly the capabilities the scene's lighting pass may enable; leaving one on would change how
  // the widget pass blends, lights or depth-tests.
  constexpr GLenum kCapabilities[] = {GL_BLEND,       GL_CULL_FACE,  GL_LIGHTING,    GL_LIGHT0,
                                      GL_AUTO_NORMAL, GL_NORMALIZE,  GL_ALPHA_TEST,  GL_DEPTH_TEST,
                                      GL_COLOR_MATERIAL};
  for (const GLenum capability : kCapabilities) {
    glDisable(capability);
  }
}

bool displayFrame(int width, int height, const FrameSteps& steps) {
  if (width == 0 || height == 0) return false;
  getGPU()->unsetTarget();
  glViewport(0, 0, width, height);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  runReported(steps.drawScene);
  // Runs even after a failed scene, so the widgets always start from the same fixed-function
  // state.
  resetStateAfterScene();
  runReported(steps.drawUI);
  // An empty swap step is skipped, but the frame still counts as displayed.
  if (steps.swapBuffers) steps.swapBuffers();
  return true;
}

}  // namespace quorel
