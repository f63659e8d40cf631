/*
 * Wraps GPU textures and CPU images in entries of the Handle registry: Texture picks a GPU format
 * for its type, creates and allocates an OpenGL texture whose name it keeps in its handle, and on
 * release detaches itself from the GPU target before deleting it; CTexture keeps a cArray of
 * pixels whose pointer it stores in its handle.
 */
#include "quorel/texture.h"

#include <GL/gl.h>

#include "quorel/error.h"
#include "quorel/gpu_util.h"
#include "quorel/handles.h"

namespace quorel {

Texture::Texture(int32_t textureType, int32_t textureWidth, int32_t textureHeight) : type(textureType) {
  if (textureWidth < 1 || textureHeight < 1) raiseError("Texture: bad size %d x %d", textureWidth, textureHeight);
  GLint max3DTextureSize = 0;
  glGetIntegerv(GL_MAX_3D_TEXTURE_SIZE, &max3DTextureSize);
  // The 3D texture limit lets gpuTextureFormat choose between two sets of float formats.
  const std::optional<GpuTextureFormat> chosen = gpuTextureFormat(type, max3DTextureSize);
  if (!chosen) raiseError("Texture: no GPU class for type %d", type);
  handle = Handle::alloc();
  try {
    GLuint glName = 0;
    glGenTextures(1, &glName);
    Handle::setValue(handle, static_cast<int32_t>(glName));
    QUOREL_GL_CHECK();
    width = textureWidth;
    height = textureHeight;
    format = chosen->format;
    internalFormat = chosen->internalFormat;
    filter = chosen->filter;
    channels_ = chosen->channels;
    allocate();
  } catch (...) {
    release();
    throw;
  }
}

Texture::~Texture() { release(); }

void Texture::release() noexcept {
  if (handle == 0) return;
  try {
    // The context may be gone already; otherwise a texture still attached as the target is
    // detached before its name is deleted.
    if (GpuContext* gpu = getGPU()) gpu->forgetTarget(this);
    const auto glName = static_cast<GLuint>(Handle::get(handle).value);
    if (glName != 0) glDeleteTextures(1, &glName);
    Handle::free(handle);
  } catch (const char*) {
    // The registry was withdrawn before the texture: its number went with it.
  }
  handle = 0;
}

GLuint Texture::name() const { return static_cast<GLuint>(Handle::get(handle).value); }

void Texture::allocate() {
  glBindTexture(target, name());
  QUOREL_GL_CHECK();
  glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(target, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(filter));
  glTexParameteri(target, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(filter));
  // Null data only reserves storage; the contents stay undefined until drawn into.
  glTexImage2D(target, 0, static_cast<GLint>(internalFormat), width, height, 0, format, GL_FLOAT, nullptr);
  QUOREL_GL_CHECK();
}

CTexture::CTexture(int32_t type, int32_t imageWidth, int32_t imageHeight) {
  const std::optional<CpuTextureFormat> chosen = cpuTextureFormat(type);
  if (!chosen) raiseError("CTexture: no CPU class for type %d", type);
  if (imageWidth < 0 || imageHeight < 0) raiseError("CTexture: bad size %d x %d", imageWidth, imageHeight);
  // Rows hold width x channels elements, which must fit in int32_t: a width of 2^30 with 4
  // channels is refused.
  if (int64_t{imageWidth} * chosen->channels > INT32_MAX)
    raiseError("CTexture: bad size %d x %d", imageWidth, imageHeight);
  // The array first: when it is refused there is no handle to give back.
  pixels_ = std::make_unique<cArray>();
  pixels_->init(chosen->elementType, imageWidth * chosen->channels, imageHeight, 1);
  handle = Handle::alloc();
  Handle::setData(handle, pixels_.get());
  formatId = type;
  width = imageWidth;
  height = imageHeight;
}

CTexture::~CTexture() {
  if (handle == 0) return;
  try {
    Handle::free(handle);
  } catch (const char*) {
    // The registry was withdrawn before the image: its number went with it.
  }
}

}  // namespace quorel
