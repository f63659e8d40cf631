/*
 * Puts the fixed-function OpenGL state into the form the GPU passes rely on: writes go straight to
 * every colour channel with no depth, blending, tests or pixel mapping, rectangle textures are on,
 * the projection is an orthographic 0..1 box and the modelview the identity.
 * resetFixedFunctionTexturing turns texture targets off on every unit, and drawFullTargetQuad
 * draws one quad.
 */
#include <GL/gl.h>

#include "quorel/gl_entry.h"
#include "quorel/gpu_util.h"

namespace quorel {

void resetGPGPUState() {
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_FALSE);
  glShadeModel(GL_FLAT);
  glDisable(GL_ALPHA_TEST);
  glDisable(GL_BLEND);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  // A pass over a render target covers it whole, whatever the window clipped.
  for (const GLenum capability :
       {GL_DEPTH_TEST, GL_DITHER, GL_FOG, GL_LIGHTING, GL_COLOR_LOGIC_OP, GL_STENCIL_TEST, GL_SCISSOR_TEST}) {
    glDisable(capability);
  }
  glPixelTransferi(GL_MAP_COLOR, GL_FALSE);
  glPixelTransferi(GL_MAP_STENCIL, GL_FALSE);
  for (const GLenum scale : {GL_RED_SCALE, GL_GREEN_SCALE, GL_BLUE_SCALE, GL_ALPHA_SCALE})
    glPixelTransferf(scale, 1.0f);
  for (const GLenum bias : {GL_RED_BIAS, GL_GREEN_BIAS, GL_BLUE_BIAS, GL_ALPHA_BIAS}) glPixelTransferf(bias, 0.0f);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  glDisable(GL_MULTISAMPLE);
  glEnable(GL_TEXTURE_RECTANGLE_ARB);
  // Unpack alignment 1 lets rows of any byte width be uploaded without padding.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0.0, 1.0, 0.0, 1.0, -1.0, 1.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  QUOREL_GL_CHECK();
}

void resetFixedFunctionTexturing() {
  GLint units = 1;
  glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
  // Units run from the highest down, so unit 0 is the active one when the loop ends.
  for (GLint unit = units - 1; unit >= 0; --unit) {
    glext::glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    for (const GLenum target : {GL_TEXTURE_1D, GL_TEXTURE_2D, GL_TEXTURE_3D, GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_CUBE_MAP})
      glDisable(target);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  }
  QUOREL_GL_CHECK();
}

void drawFullTargetQuad() {
  glBegin(GL_TRIANGLE_STRIP);
  // The four corners in strip order give two triangles spanning -1..1 in x and y.
  glVertex2f(-1.0f, -1.0f);
  glVertex2f(-1.0f, 1.0f);
  glVertex2f(1.0f, -1.0f);
  glVertex2f(1.0f, 1.0f);
  glEnd();
  QUOREL_GL_CHECK();
}

}  // namespace quorel
