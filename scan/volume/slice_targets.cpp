/*
 * Owns one framebuffer object whose colour attachments are rebound for each pass. bind attaches a
 * run of textures in order and detaches what a wider earlier pass left. unbind detaches everything
 * and returns drawing to framebuffer 0. attached_ records how many attachments are live, so
 * detachFrom touches only those.
 */
#include "scan/volume/slice_targets.h"

#include <GL/glext.h>

#include <algorithm>
#include <vector>

#include "quorel/error.h"
#include "quorel/gl_entry.h"
#include "quorel/gpu_util.h"
#include "quorel/texture.h"

namespace quorel {

SliceTargets::SliceTargets() {
  GLint drawBuffers = 1;
  GLint attachments = 1;
  glGetIntegerv(GL_MAX_DRAW_BUFFERS, &drawBuffers);
  glGetIntegerv(GL_MAX_COLOR_ATTACHMENTS_EXT, &attachments);
  // The lesser of the two limits, never below 1: a driver reporting 8 draw buffers but 4 colour
  // attachments gives 4.
  capacity_ = std::max(1, std::min(drawBuffers, attachments));
  glext::glGenFramebuffersEXT(1, &fbo_);
  QUOREL_GL_CHECK();
}

SliceTargets::~SliceTargets() {
  // fbo_ stays 0 when no framebuffer name was generated, and then there is nothing to detach or
  // delete.
  if (fbo_ == 0) return;
  unbind();
  glext::glDeleteFramebuffersEXT(1, &fbo_);
}

void SliceTargets::bind(std::span<Texture* const> textures) {
  const int count = static_cast<int>(textures.size());
  if (count < 1 || count > capacity_)
    raiseError("SliceTargets: %zu textures, 1..%d allowed", textures.size(), capacity_);
  for (Texture* texture : textures)
    if (texture == nullptr) raiseError("SliceTargets: no texture");
  glext::glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, fbo_);
  std::vector<GLenum> buffers;
  for (int i = 0; i < count; ++i) {
    const Texture& texture = *textures[static_cast<std::size_t>(i)];
    const auto attachment = static_cast<GLenum>(GL_COLOR_ATTACHMENT0_EXT + i);
    glext::glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, attachment, texture.target, texture.name(), 0);
    buffers.push_back(attachment);
  }
  // This runs before attached_ is updated, so it clears only the slots from count up to the
  // previous pass's count. A pass of 2 after a pass of 4 detaches attachments 2 and 3.
  detachFrom(count);
  attached_ = count;
  // Draw buffers are set after the surplus is detached, so only the attachments just bound receive
  // gl_FragData outputs.
  glext::glDrawBuffers(count, buffers.data());
  glViewport(0, 0, textures.front()->width, textures.front()->height);
  QUOREL_GL_CHECK();
}

void SliceTargets::unbind() noexcept {
  glext::glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, fbo_);
  detachFrom(0);
  attached_ = 0;
  glext::glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
}

void SliceTargets::detachFrom(int first) noexcept {
  for (int i = first; i < attached_; ++i)
    glext::glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, static_cast<GLenum>(GL_COLOR_ATTACHMENT0_EXT + i),
                                     GL_TEXTURE_RECTANGLE_ARB, 0, 0);
}

}  // namespace quorel
