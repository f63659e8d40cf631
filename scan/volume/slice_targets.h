#pragma once
// A framebuffer object of the back-projection's own that draws into several
// textures at once (multiple render targets), so that one pass writes a run
// of volume slices. It is kept apart from the GpuContext's framebuffer, whose
// cache knows a single target only: a pass that binds it starts with
// GpuContext::unsetTarget, so that the next setTarget binds the context's
// framebuffer again. Needs the GL context's thread for its whole life.

#include <GL/gl.h>

#include <span>

namespace quorel {

class Texture;

class SliceTargets {
 public:
  // Asks the driver for its capacity; raises GL errors.
  SliceTargets();
  ~SliceTargets();
  SliceTargets(const SliceTargets&) = delete;
  SliceTargets& operator=(const SliceTargets&) = delete;

  // How many textures the driver lets one pass draw into (its draw buffers
  // and colour attachments), at least 1.
  int capacity() const { return capacity_; }

  // Binds the framebuffer with `textures` (one size) as colour attachments
  // 0, 1, .. in order, detaches the attachments beyond them, draws into all
  // of them and sets the viewport to their size. Raises "SliceTargets: %zu
  // textures, 1..%d allowed", "SliceTargets: no texture" for a null one, or
  // a GL error.
  void bind(std::span<Texture* const> textures);
  // Detaches every texture (the framebuffer keeps none alive) and draws to
  // the window (framebuffer 0) again.
  void unbind() noexcept;

 private:
  void detachFrom(int first) noexcept;

  GLuint fbo_ = 0;
  int capacity_ = 1;
  int attached_ = 0;
};

}  // namespace quorel
