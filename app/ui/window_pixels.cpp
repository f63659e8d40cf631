/*
 * Unsets the GPU context's target, loads identity projection and modelview matrices, and sets a
 * viewport over the whole window.
 */
#include "app/ui/window_pixels.h"

#include <GL/gl.h>

#include "quorel/gpu_util.h"

namespace quorel {

void beginWindowPixels(int width, int height) {
  if (GpuContext* gpu = getGPU()) gpu->unsetTarget();
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glViewport(0, 0, width, height);
}

}  // namespace quorel
