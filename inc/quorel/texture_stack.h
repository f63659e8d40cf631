#pragma once
// TextureStack: `count` GPU textures of one type and size (the slots) plus
// one more, the work texture, which is the render target of the passes. A
// pass draws into the work texture and swaps it with a slot (ping-pong), so
// the result becomes the slot and the slot's old texture the next target.
// CTextureRing: the CPU counterpart, `count` images plus a current one.
// Both own every texture or image they make, whichever slot it ends in.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "quorel/texture.h"

namespace quorel {

class gpuProgram;

class TextureStack {
 public:
  // count slots and the work texture, each width x height of `type`; a type
  // without GPU class (0, 11, above 15) gives null slots and no work texture.
  // Raises "TextureStack: no GPU context (getGPU() is null)" before initGPU,
  // "TextureStack: bad count %d" for a negative count, or a texture's error;
  // the textures made so far are released then.
  TextureStack(int32_t width, int32_t height, int32_t count, int32_t type);
  TextureStack(const TextureStack&) = delete;
  TextureStack& operator=(const TextureStack&) = delete;

  // Slot i's texture (null for a type without GPU class); raises
  // "TextureStack: slot %d outside 0..%d" for a bad index.
  Texture* slot(int32_t i) const;
  Texture* work() const { return work_.get(); }

  // Makes the work texture the render target.
  void setTarget();
  // Exchanges the work texture with slot i; the new work texture becomes the
  // target and slot i (what was just drawn) is bound on unit 0.
  void swap(int32_t i);
  // Clears the work texture (with the clear colour in force), then swap(i):
  // slot i becomes the cleared texture.
  void clearSwap(int32_t i);
  // Copies slot i into `destination`, width * height * channels floats, row
  // by row from the bottom row (texel y = 0) up. Raises for a bad index, or
  // "TextureStack::read: %zu floats given, %lld needed" when the
  // destination is smaller; writes nothing beyond that many floats. The work
  // texture stays the target and the copy program stays bound.
  void read(std::span<float> destination, int32_t i);
  // The number of floats read(…) writes.
  std::size_t floatsPerSlot() const;

  int32_t count() const { return count_; }
  int32_t type() const { return type_; }
  int32_t width() const { return width_; }
  int32_t height() const { return height_; }

 private:
  void checkIndex(int32_t i) const;

  gpuProgram* program_ = nullptr;  // the context's copy program, not owned
  std::unique_ptr<Texture> work_;
  std::vector<std::unique_ptr<Texture>> slots_;
  int32_t count_ = 0;
  int32_t type_ = 0;
  int32_t width_ = 0;
  int32_t height_ = 0;
};

class CTextureRing {
 public:
  // count images and the current one, each width x height of `type`; a type
  // without CPU class (only 1..10 have one) gives nulls. Raises "CTextureRing:
  // bad count %d" or an image's error; the images made so far are released.
  CTextureRing(int32_t width, int32_t height, int32_t count, int32_t type);

  // Image i (null for a type without CPU class); raises
  // "CTextureRing: image %d outside 0..%d" for a bad index.
  CTexture* frame(int32_t i) const;
  CTexture* current() const { return current_.get(); }

  int32_t count() const { return count_; }
  int32_t type() const { return type_; }
  int32_t width() const { return width_; }
  int32_t height() const { return height_; }

 private:
  std::unique_ptr<CTexture> current_;
  std::vector<std::unique_ptr<CTexture>> frames_;
  int32_t type_ = 0;
  int32_t count_ = 0;
  int32_t width_ = 0;
  int32_t height_ = 0;
};

}  // namespace quorel
