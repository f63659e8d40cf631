/*
 * Keeps a fixed number of GPU texture slots plus one work texture that serves as the render
 * target. Passes draw into the work texture. swap hands the drawn texture to a slot and makes that
 * slot's old texture the new target, so no pixels are copied. read draws a slot into the work
 * texture with the copied program at scale 1, then reads the result back as floats. CTextureRing
 * holds CPU textures built the same way. In both classes, a type with no matching format leaves
 * every slot and the work or current texture null.
 */
#include "quorel/texture_stack.h"

#include <GL/gl.h>

#include <utility>

#include "quorel/error.h"
#include "quorel/gpu_program.h"
#include "quorel/gpu_util.h"

namespace quorel {

namespace {

// Raises instead of returning null, so every caller below can use the context directly.
GpuContext& requireGPU() {
  GpuContext* gpu = getGPU();
  if (gpu == nullptr) raiseError("TextureStack: no GPU context (getGPU() is null)");
  return *gpu;
}

}  // namespace

TextureStack::TextureStack(int32_t width, int32_t height, int32_t count, int32_t type)
    : count_(count), type_(type), width_(width), height_(height) {
  if (count < 0) raiseError("TextureStack: bad count %d", count);
  program_ = requireGPU().copyProgram();
  resetGPGPUState();
  slots_.resize(static_cast<std::size_t>(count));
  // With no GPU format for the type, the slots stay null and work_ is never made; read later
  // raises on such a null slot.
  if (!gpuTextureFormat(type, 0)) return;
  // Owning pointers all the way: a texture that fails half-way through the
  // volume's 256 slots releases the ones made before it.
  for (auto& slot : slots_) slot = std::make_unique<Texture>(type, width, height);
  work_ = std::make_unique<Texture>(type, width, height);
}

void TextureStack::checkIndex(int32_t i) const {
  if (i < 0 || i >= count_) raiseError("TextureStack: slot %d outside 0..%d", i, count_ - 1);
}

Texture* TextureStack::slot(int32_t i) const {
  checkIndex(i);
  return slots_[static_cast<std::size_t>(i)].get();
}

void TextureStack::setTarget() { requireGPU().setTarget(work_.get()); }

// After std::swap, slot i owns the freshly drawn texture and is bound as source 0 for the next
// pass. The slot's former texture becomes work_ and the new target.
void TextureStack::swap(int32_t i) {
  checkIndex(i);
  GpuContext& gpu = requireGPU();
  std::unique_ptr<Texture>& drawn = slots_[static_cast<std::size_t>(i)];
  std::swap(work_, drawn);
  gpu.setTarget(work_.get());
  gpu.bindSource(0, drawn.get());
}

// The work texture is cleared before the swap, so slot i receives a cleared texture and its old
// contents become the next target.
void TextureStack::clearSwap(int32_t i) {
  checkIndex(i);
  requireGPU().setTarget(work_.get());
  glClear(GL_COLOR_BUFFER_BIT);
  QUOREL_GL_CHECK();
  swap(i);
}

// For example, 512 by 256 with 4 channels gives 524288 floats; a type without a GPU format gives
// 0.
std::size_t TextureStack::floatsPerSlot() const {
  const std::optional<GpuTextureFormat> format = gpuTextureFormat(type_, 0);
  const std::size_t channels = format ? static_cast<std::size_t>(format->channels) : 0;
  return static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * channels;
}

void TextureStack::read(std::span<float> destination, int32_t i) {
  checkIndex(i);
  const Texture* source = slots_[static_cast<std::size_t>(i)].get();
  if (source == nullptr) raiseError("TextureStack::read: type %d has no GPU texture", type_);
  if (destination.size() < floatsPerSlot()) {
    raiseError("TextureStack::read: %zu floats given, %lld needed", destination.size(),
               static_cast<long long>(floatsPerSlot()));
  }
  GpuContext& gpu = requireGPU();
  gpu.setTarget(work_.get());
  gpu.setProgram(program_);
  gpu.bindSource(0, source);
  program_->setUniformInt("Image", 0);
  program_->setUniformFloat("Scale", 1.0f);
  QUOREL_GL_CHECK();
  // The slot itself is only sampled; work_ is overwritten and serves as the texture read back
  // below.
  drawFullTargetQuad();
  gpu.bindSource(0, work_.get());
  // Tightly packed rows whatever the caller left in the pack state.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  glPixelStorei(GL_PACK_SKIP_ROWS, 0);
  glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
  // Reads level 0 of work_ as floats into destination, which was checked above to hold at least
  // floatsPerSlot values.
  glGetTexImage(work_->target, 0, work_->format, GL_FLOAT, destination.data());
  QUOREL_GL_CHECK();
}

CTextureRing::CTextureRing(int32_t width, int32_t height, int32_t count, int32_t type)
    : type_(type), count_(count), width_(width), height_(height) {
  if (count < 0) raiseError("CTextureRing: bad count %d", count);
  frames_.resize(static_cast<std::size_t>(count));
  // As with TextureStack, a type with no CPU format leaves the frames and current_ null.
  if (!cpuTextureFormat(type)) return;
  for (auto& frame : frames_) frame = std::make_unique<CTexture>(type, width, height);
  current_ = std::make_unique<CTexture>(type, width, height);
}

CTexture* CTextureRing::frame(int32_t i) const {
  if (i < 0 || i >= count_) raiseError("CTextureRing: image %d outside 0..%d", i, count_ - 1);
  return frames_[static_cast<std::size_t>(i)].get();
}

}  // namespace quorel
