/*
 * Owns the GPU context: the window, a compiled copy program and one framebuffer object that render
 * targets are attached to. initGPU builds it after the driver check and registers it under
 * kGlobalGpuContext, where getGPU finds it, and releaseGPU withdraws and deletes it. setTarget
 * attaches a texture and sizes the viewport, bindSource binds textures to read, and forgetTarget
 * detaches a texture about to be deleted.
 */
#include <GL/gl.h>

#include <cstring>
#include <ostream>

#include "quorel/diag.h"
#include "quorel/error.h"
#include "quorel/gl_entry.h"
#include "quorel/gpu_program.h"
#include "quorel/gpu_util.h"
#include "quorel/handles.h"
#include "quorel/texture.h"

namespace quorel {

namespace {

// The unit setTarget works on, away from the source units 0..2.
constexpr GLenum kTargetUnit = GL_TEXTURE0 + 15;

// The copy program: the texel of "Image" under the fragment, times "Scale".
constexpr const char* kCopyVertexSource =
    "void main() {\n"
    "  gl_Position = gl_Vertex;\n"
    "}\n";
constexpr const char* kCopyFragmentSource =
    "#extension GL_ARB_texture_rectangle : enable\n"
    "uniform sampler2DRect Image;\n"
    "uniform float Scale;\n"
    "void main() {\n"
    "  gl_FragColor = texture2DRect(Image, gl_FragCoord.xy) * Scale;\n"
    "}\n";

// Matches only whole names in the space-separated list, searching again one character past each
// hit: a name that is just the start of a longer one is not found, as the next character must be a
// space or the end.
bool hasExtension(const char* extensions, const char* name) {
  const std::size_t length = std::strlen(name);
  for (const char* at = std::strstr(extensions, name); at != nullptr; at = std::strstr(at + 1, name)) {
    const bool startsWord = at == extensions || at[-1] == ' ';
    if (startsWord && (at[length] == ' ' || at[length] == '\0')) return true;
  }
  return false;
}

// A driver without these would fail later with obscure GL errors (or call
// dispatch stubs that do nothing); say what is missing up front.
void requireGlFeatures() {
  const auto* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  if (extensions == nullptr) raiseError("OpenGL: no current context");
  for (const char* name : {"GL_ARB_shader_objects", "GL_ARB_fragment_shader", "GL_ARB_vertex_shader",
                           "GL_EXT_framebuffer_object", "GL_ARB_texture_rectangle", "GL_ARB_texture_float"}) {
    if (!hasExtension(extensions, name)) raiseError("OpenGL: the driver lacks %s", name);
  }
}

}  // namespace

GpuContext::GpuContext(std::unique_ptr<GlWindow> window) : window_(std::move(window)) {
  traceCount(static_cast<const void*>(this), " this");
  // The features are checked before any other GL call, so a missing one raises before shaders or
  // the framebuffer are made.
  requireGlFeatures();
  resetGPGPUState();
  copyProgram_ = std::make_unique<gpuProgram>();
  copyProgram_->Compile(kCopyVertexSource, kCopyFragmentSource);
  glext::glGenFramebuffersEXT(1, &fbo_);
  QUOREL_GL_CHECK();
}

GpuContext::~GpuContext() {
  if (fbo_ != 0) {
    glext::glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    glext::glDeleteFramebuffersEXT(1, &fbo_);
  }
  traceLabel("~GpuContext");
}

void GpuContext::setTarget(Texture* texture) {
  if (texture == nullptr) raiseError("GpuContext::setTarget: no texture");
  // A texture already attached needs no new binding; target_ stays valid because Texture::release
  // calls forgetTarget first.
  if (texture == target_) return;
  // The viewport changes only with the size, so switching between targets of one size costs no
  // glViewport call.
  if (texture->width != viewportWidth_ || texture->height != viewportHeight_) {
    viewportWidth_ = texture->width;
    viewportHeight_ = texture->height;
    glViewport(0, 0, viewportWidth_, viewportHeight_);
  }
  glext::glActiveTexture(kTargetUnit);
  glext::glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, fbo_);
  glBindTexture(texture->target, 0);
  glext::glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, texture->target, texture->name(), 0);
  QUOREL_GL_CHECK();
  target_ = texture;
}

void GpuContext::unsetTarget() {
  glext::glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
  QUOREL_GL_CHECK();
  target_ = nullptr;
  // Zero sizes make the next setTarget set the viewport again.
  viewportWidth_ = viewportHeight_ = 0;
}

void GpuContext::forgetTarget(const Texture* texture) noexcept {
  // Only the attached texture is detached; noexcept because Texture::release calls it while being
  // destroyed.
  if (texture == nullptr || texture != target_) return;
  glext::glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, fbo_);
  // Attaching name 0 detaches the texture; then the window framebuffer is bound again.
  glext::glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, texture->target, 0, 0);
  glext::glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
  target_ = nullptr;
  viewportWidth_ = viewportHeight_ = 0;
}

void GpuContext::setProgram(gpuProgram* program) {
  // A null program returns to fixed-function processing.
  if (program != nullptr) {
    program->bind();
  } else {
    glext::glUseProgramObjectARB(0);
  }
  QUOREL_GL_CHECK();
}

void GpuContext::bindSource(int unit, const Texture* texture) {
  if (texture == nullptr) raiseError("GpuContext::bindSource: no texture");
  glext::glActiveTexture(GL_TEXTURE0 + unit);
  glBindTexture(texture->target, texture->name());
  QUOREL_GL_CHECK();
}

GpuContext* initGPU(std::unique_ptr<GlWindow> window) {
  // Only one context may exist: a second call raises before the window is used.
  if (getGPU() != nullptr) raiseError("initGPU: the GPU context exists already");
  if (window == nullptr) raiseError("initGPU: no window");
  // The unique_ptr deletes the context if its constructor or registration fails; after release the
  // registry entry is the only record of it.
  auto context = std::make_unique<GpuContext>(std::move(window));
  Handle::setGlobal(context.get(), kGlobalGpuContext);
  return context.release();
}

GpuContext* getGPU() { return static_cast<GpuContext*>(Handle::getGlobal(kGlobalGpuContext)); }

void releaseGPU() {
  GpuContext* context = getGPU();
  // The entry goes before the object, so getGPU returns null from then on; deleting null when none
  // was registered does nothing.
  Handle::eraseGlobal(kGlobalGpuContext);
  delete context;
}

}  // namespace quorel
