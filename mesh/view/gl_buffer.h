#pragma once
// GlBuffer: one GL buffer object, deleted when its owner goes, so that a
// buffer made by a step that throws later never leaks. Needs the current GL
// context for its whole life.

#include <GL/gl.h>

#include <cstddef>

namespace quorel {

class GlBuffer {
 public:
  // Generates a buffer name; raises a GL error when the driver refuses.
  GlBuffer();
  ~GlBuffer() { reset(); }
  GlBuffer(GlBuffer&& other) noexcept : name_(other.name_) { other.name_ = 0; }
  GlBuffer& operator=(GlBuffer&& other) noexcept;
  GlBuffer(const GlBuffer&) = delete;
  GlBuffer& operator=(const GlBuffer&) = delete;

  // Binds the buffer to `target` and loads `bytes` bytes of `data` into it
  // (GL_STATIC_DRAW). Raises a GL error (out of memory) on failure.
  void load(GLenum target, const void* data, std::size_t bytes);

  GLuint name() const { return name_; }

 private:
  void reset() noexcept;
  GLuint name_ = 0;
};

}  // namespace quorel
