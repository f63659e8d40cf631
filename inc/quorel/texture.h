#pragma once
// Images in the pixel formats of the GPU layer, in two forms:
//  - Texture: a GL rectangle texture (GL_TEXTURE_RECTANGLE_ARB, texel
//    coordinates 0..width x 0..height) that render-to-texture passes write;
//  - CTexture: an image in main memory holding a zero-filled cArray.
// One TextureType code names a pixel format for both. Both register in the
// handle registry: a Texture's record value is its GL texture name, a
// CTexture's record data is its cArray. Textures need the GL context's thread.

#include <GL/gl.h>

#include <cstdint>
#include <memory>
#include <optional>

#include "quorel/carray.h"

namespace quorel {

// Pixel formats: f = float, u = unsigned normalised; channels x bits; a
// trailing n means nearest filtering instead of linear.
enum TextureType : int32_t {
  kTexF1x16 = 1,
  kTexF1x32 = 2,
  kTexF1x32n = 3,
  kTexF4x16 = 4,
  kTexF4x16n = 5,
  kTexF4x32 = 6,
  kTexF4x32n = 7,
  kTexU1x16 = 8,
  kTexU1x16n = 9,
  kTexU1x8 = 10,
  kTexU4x8 = 11,
  kTexF2x16 = 12,
  kTexU2x8 = 13,
  kTexU2x16 = 14,
  kTexF2x32 = 15,
};

// How a GPU texture of one type is stored and sampled.
struct GpuTextureFormat {
  GLenum format;          // pixel format of uploads and read-backs
  GLenum internalFormat;  // storage format
  GLenum filter;          // magnification and minification filter
  int channels;           // values per texel in `format`
  bool operator==(const GpuTextureFormat&) const = default;
};

// The GPU format of `type` on a card whose GL_MAX_3D_TEXTURE_SIZE is
// `max3DTextureSize`: the single-channel and RGBA 32-bit float types use the
// ARB float formats above 512 and the NV float formats otherwise. Nothing for
// codes without a GPU class (0, 11, above 15).
std::optional<GpuTextureFormat> gpuTextureFormat(int32_t type, int32_t max3DTextureSize);

// How a CPU image of one type is stored: a cArray of `elementType` with
// `channels` * width values per row. Nothing for codes without a CPU class
// (only 1..10 have one).
struct CpuTextureFormat {
  int32_t elementType;
  int channels;
  bool operator==(const CpuTextureFormat&) const = default;
};
std::optional<CpuTextureFormat> cpuTextureFormat(int32_t type);

class Texture {
 public:
  // A width x height texture of `type` with storage (texels undefined).
  // Raises "Texture: no GPU class for type %d", "Texture: bad size %d x %d"
  // or a GL error (a driver that rejects the format); the handle and the GL
  // name are released before the exception leaves.
  Texture(int32_t type, int32_t width, int32_t height);
  virtual ~Texture();
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  // The GL texture name (the handle record's value).
  GLuint name() const;
  // Values per texel in `format` (1, 2 or 4).
  int channels() const { return channels_; }

  int32_t handle = 0;
  GLenum target = GL_TEXTURE_RECTANGLE_ARB;
  GLenum format = 0;
  GLenum internalFormat = 0;
  GLenum filter = GL_LINEAR;
  int32_t width = 0;
  int32_t height = 0;
  int32_t type = 0;

 private:
  void allocate();
  void release() noexcept;

  int channels_ = 1;
};

class CTexture {
 public:
  // A zero-filled width x height image of `type` (1..10). Raises "CTexture:
  // no CPU class for type %d", or cArray's error when the size is invalid or
  // the memory is refused; nothing stays allocated then.
  CTexture(int32_t type, int32_t width, int32_t height);
  virtual ~CTexture();
  CTexture(const CTexture&) = delete;
  CTexture& operator=(const CTexture&) = delete;

  // The pixels: nx = channels * width, ny = height, nz = 1.
  cArray& pixels() const { return *pixels_; }

  int32_t handle = 0;
  int32_t formatId = 0;
  int32_t width = 0;
  int32_t height = 0;

 private:
  std::unique_ptr<cArray> pixels_;
};

// The named classes: each is its base with the type fixed.
template <int32_t Type>
class TextureOf : public Texture {
 public:
  TextureOf(int32_t width, int32_t height) : Texture(Type, width, height) {}
};
template <int32_t Type>
class CTextureOf : public CTexture {
 public:
  CTextureOf(int32_t width, int32_t height) : CTexture(Type, width, height) {}
};

using Texture1x16 = TextureOf<kTexF1x16>;
using Texture1x32 = TextureOf<kTexF1x32>;
using Texture1x32n = TextureOf<kTexF1x32n>;
using Texture4x16 = TextureOf<kTexF4x16>;
using Texture4x16n = TextureOf<kTexF4x16n>;
using Texture4x32 = TextureOf<kTexF4x32>;
using Texture4x32n = TextureOf<kTexF4x32n>;
using Texture_u1x16 = TextureOf<kTexU1x16>;
using Texture_u1x16n = TextureOf<kTexU1x16n>;
using Texture_u1x8 = TextureOf<kTexU1x8>;
using Texture2x16 = TextureOf<kTexF2x16>;
using Texture_u2x8 = TextureOf<kTexU2x8>;
using Texture_u2x16 = TextureOf<kTexU2x16>;
using Texture2x32 = TextureOf<kTexF2x32>;

using CTexture1x16 = CTextureOf<kTexF1x16>;
using CTexture1x32 = CTextureOf<kTexF1x32>;
using CTexture1x32n = CTextureOf<kTexF1x32n>;
using CTexture4x16 = CTextureOf<kTexF4x16>;
using CTexture4x16n = CTextureOf<kTexF4x16n>;
using CTexture4x32 = CTextureOf<kTexF4x32>;
using CTexture4x32n = CTextureOf<kTexF4x32n>;
using CTexture_u1x16 = CTextureOf<kTexU1x16>;
using CTexture_u1x16n = CTextureOf<kTexU1x16n>;
using CTexture_u1x8 = CTextureOf<kTexU1x8>;

}  // namespace quorel
