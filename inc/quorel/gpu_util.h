#pragma once
// The GL context of the process and the render-to-texture plumbing.
//
// One GpuContext exists per process, from initGPU to releaseGPU; it is global
// 0 of the handle registry. It owns the window that carries the GL context
// (injected: the GPU layer does not depend on GLUT, see glut_window.h), the
// framebuffer object that passes draw into, and the copy program used to read
// textures back. Everything here runs on the thread that owns the context.
//
// GL errors: every GL step is followed by QUOREL_GL_CHECK(), which prints
// "glError in file %s @ line %d: %s" and the colour buffer depths to the
// diagnostics stream and throws the message as a C string.

#include <GL/gl.h>

#include <memory>

namespace quorel {

class Texture;
class gpuProgram;

// Holder of the window whose GL context the process draws with. Its
// constructor makes that context current; its destructor destroys the window.
class GlWindow {
 public:
  virtual ~GlWindow() = default;
};

class GpuContext {
 public:
  // Requires `window`'s context to be current. Raises when the driver lacks
  // what the GPU layer needs (OpenGL 2.0 shaders, framebuffer objects,
  // rectangle and float textures), or with the copy program's compile error.
  explicit GpuContext(std::unique_ptr<GlWindow> window);
  ~GpuContext();
  GpuContext(const GpuContext&) = delete;
  GpuContext& operator=(const GpuContext&) = delete;

  // Makes `texture` the colour attachment of the framebuffer object and the
  // viewport its full size (in texels). Nothing happens when it already is
  // the target; the viewport is only set when the size differs from the last
  // one set. Leaves texture unit 15 active. Raises "GpuContext::setTarget:
  // no texture" for null (a stack of a type without GPU class).
  void setTarget(Texture* texture);
  // Draws go to the window again; the viewport cache is reset to 0 x 0.
  void unsetTarget();
  // Binds `program`, or no program when null.
  void setProgram(gpuProgram* program);
  // Binds `texture` on texture unit `unit` (0..2 in use); raises
  // "GpuContext::bindSource: no texture" for null.
  void bindSource(int unit, const Texture* texture);
  // Called by a texture that is being destroyed: when it is the target, it is
  // detached and drawing goes to the window, so a later texture at the same
  // address is attached again. Never throws.
  void forgetTarget(const Texture* texture) noexcept;

  Texture* target() const { return target_; }
  gpuProgram* copyProgram() const { return copyProgram_.get(); }
  GLuint framebuffer() const { return fbo_; }
  int viewportWidth() const { return viewportWidth_; }
  int viewportHeight() const { return viewportHeight_; }
  GlWindow* window() const { return window_.get(); }

 private:
  // Declared first, so destroyed last: the GL objects below need its context.
  std::unique_ptr<GlWindow> window_;
  Texture* target_ = nullptr;
  std::unique_ptr<gpuProgram> copyProgram_;
  GLuint fbo_ = 0;
  int viewportWidth_ = 0;
  int viewportHeight_ = 0;
};

// Creates the context on `window` (whose GL context is current), registers it
// as global 0 of the handle registry and returns it. Raises "initGPU: the GPU
// context exists already", "initGPU: no window" for null, or as the
// GpuContext constructor; nothing is registered then.
GpuContext* initGPU(std::unique_ptr<GlWindow> window);
// The registered context, or null.
GpuContext* getGPU();
// Unregisters and destroys the context and its window (no-op without one).
void releaseGPU();

// Fixed-function state for render-to-texture passes: no blending, depth,
// stencil, scissor or lighting; replace texturing; rectangle textures on; unpack
// alignment 1; projection orthographic over 0..1 x 0..1; model-view identity.
void resetGPGPUState();

// Fixed-function texturing back to what plain drawing expects on every
// texture unit: no target enabled, modulate, unit 0 active. A shader pass
// binds its sources on further units (and resetGPGPUState sets replace on
// whichever unit is active); left so, they would texture every later
// fixed-function draw, the widgets among them.
void resetFixedFunctionTexturing();

// Draws the quad that covers the whole target ((-1,-1) .. (1,1) in clip
// coordinates, for the pass-through vertex stage) and checks afterwards,
// never between begin and end.
void drawFullTargetQuad();

// 0 when GL has no error pending; otherwise prints the report and throws
// "glError in file <file> @ line <line>: <name>".
int glCheckError(const char* file, int line);
// "GL_INVALID_ENUM" ... for the GL error codes, "NO_ERROR" for 0,
// "UNKNOW ERROR" for anything else.
const char* glErrorName(GLenum code);

#define QUOREL_GL_CHECK() glCheckError(__FILE__, __LINE__)

}  // namespace quorel
