/*
 * Resets both matrices so that vertex coordinates -1..1 map straight onto the viewport, and
 * enables 2-D and rectangle texturing.
 */
#include "scan/volume/unit_quad_pass.h"

#include <GL/gl.h>
#include <GL/glext.h>

namespace quorel {

void beginUnitQuadPass() {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-1, 1, -1, 1, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_TEXTURE_RECTANGLE_ARB);
}

}  // namespace quorel
