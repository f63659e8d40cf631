/*
 * Turns pending OpenGL error codes into messages: glCheckError reads one code, formats it with
 * file and line through raiseError, adds the colour buffer bit depths to diag() and throws the
 * message on.
 */
#include <GL/gl.h>

#include <ostream>

#include "quorel/diag.h"
#include "quorel/error.h"
#include "quorel/gpu_util.h"

namespace quorel {

const char* glErrorName(GLenum code) {
  switch (code) {
    case GL_NO_ERROR: return "NO_ERROR";
    case GL_INVALID_ENUM: return "GL_INVALID_ENUM";
    case GL_INVALID_VALUE: return "GL_INVALID_VALUE";
    case GL_INVALID_OPERATION: return "GL_INVALID_OPERATION";
    case GL_STACK_OVERFLOW: return "GL_STACK_OVERFLOW";
    case GL_STACK_UNDERFLOW: return "GL_STACK_UNDERFLOW";
    case GL_OUT_OF_MEMORY: return "GL_OUT_OF_MEMORY";
    case GL_INVALID_FRAMEBUFFER_OPERATION_EXT: return "GL_INVALID_FRAMEBUFFER_OPERATION_EXT";
    case GL_TABLE_TOO_LARGE: return "GL_TABLE_TOO_LARGE";
    default: return "UNKNOW ERROR";
  }
}

int glCheckError(const char* file, int line) {
  // glGetError returns one recorded flag per call, so other flags may stay pending for later
  // checks.
  const GLenum code = glGetError();
  if (code == GL_NO_ERROR) return 0;
  try {
    raiseError("glError in file %s @ line %d: %s\n", file, line, glErrorName(code));
  } catch (const char* message) {
    GLint red = 0, green = 0, blue = 0;
    glGetIntegerv(GL_RED_BITS, &red);
    glGetIntegerv(GL_GREEN_BITS, &green);
    glGetIntegerv(GL_BLUE_BITS, &blue);
    diag() << message << "GL_RED_BITS      " << red << "\nGL_GREEN_BITS  " << green << "\nGL_BLUE_BITS    " << blue
           << "\n";
    throw;
  }
  return 0;
}

}  // namespace quorel
