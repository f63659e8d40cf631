/*
 * Owns one GL buffer name: the constructor makes it, load fills it, and reset deletes it for the
 * destructor and move assignment. Name 0 marks an object that was moved from or released.
 */
#include "mesh/view/gl_buffer.h"

#include "quorel/gl_entry.h"
#include "quorel/gpu_util.h"

namespace quorel {

GlBuffer::GlBuffer() {
  glext::glGenBuffersARB(1, &name_);
  QUOREL_GL_CHECK();
}

GlBuffer& GlBuffer::operator=(GlBuffer&& other) noexcept {
  // Without the check, a self-move would delete the buffer it keeps.
  if (this != &other) {
    reset();
    name_ = other.name_;
    other.name_ = 0;
  }
  return *this;
}

void GlBuffer::load(GLenum target, const void* data, std::size_t bytes) {
  glext::glBindBufferARB(target, name_);
  glext::glBufferDataARB(target, static_cast<GLsizeiptrARB>(bytes), data, GL_STATIC_DRAW_ARB);
  QUOREL_GL_CHECK();
}

void GlBuffer::reset() noexcept {
  if (name_ == 0) return;
  try {
    glext::glDeleteBuffersARB(1, &name_);
  } catch (...) {
    // The entry point exists whenever a buffer was made; nothing to undo.
  }
  name_ = 0;
}

}  // namespace quorel
