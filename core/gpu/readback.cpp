/*
 * Reads images back from OpenGL and writes them as PNG files: textures come back as floats and the
 * framebuffer as RGB bytes, both tightly packed, and the saving functions flip OpenGL's bottom-up
 * rows and scale floats to bytes before savePng.
 */
#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "quorel/error.h"
#include "quorel/gl_entry.h"
#include "quorel/gpu_readback.h"
#include "quorel/gpu_util.h"
#include "quorel/png_writer.h"
#include "quorel/texture.h"

namespace quorel {

namespace {

// Packing with no alignment, skips or row length makes the buffer exactly width x height x
// channels values.
void setTightPacking() {
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  glPixelStorei(GL_PACK_SKIP_ROWS, 0);
  glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
}

// Raises on any size below 1, so an empty image never reaches a buffer.
std::size_t imageSize(int32_t width, int32_t height, int32_t channels) {
  if (width < 1 || height < 1 || channels < 1) raiseError("bad image %d x %d x %d", width, height, channels);
  return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * static_cast<std::size_t>(channels);
}

}  // namespace

std::vector<float> readTexture(const Texture& texture) {
  std::vector<float> texels(imageSize(texture.width, texture.height, texture.channels()));
  glext::glActiveTexture(GL_TEXTURE0);
  glBindTexture(texture.target, texture.name());
  setTightPacking();
  glGetTexImage(texture.target, 0, texture.format, GL_FLOAT, texels.data());
  QUOREL_GL_CHECK();
  return texels;
}

std::vector<uint8_t> readFramebufferRgb(int32_t width, int32_t height) {
  std::vector<uint8_t> pixels(imageSize(width, height, 3));
  setTightPacking();
  glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
  QUOREL_GL_CHECK();
  return pixels;
}

void saveBottomUpPng(const std::string& path, int32_t width, int32_t height, int32_t channels,
                     std::span<const uint8_t> pixels) {
  const std::size_t size = imageSize(width, height, channels);
  if (pixels.size() != size) raiseError("bad image %d x %d x %d", width, height, channels);
  // For example a 4 x 3 image with 3 channels has 36 bytes and rows of 12; output row 0 takes
  // source row 2, as OpenGL stores the bottom row first.
  const std::size_t rowBytes = size / static_cast<std::size_t>(height);
  std::vector<uint8_t> topDown(size);
  for (std::size_t row = 0; row < static_cast<std::size_t>(height); ++row) {
    const auto source = pixels.subspan((static_cast<std::size_t>(height) - 1 - row) * rowBytes, rowBytes);
    std::copy(source.begin(), source.end(), topDown.begin() + static_cast<std::ptrdiff_t>(row * rowBytes));
  }
  savePng(path, width, height, channels, topDown);
}

void saveFloatImagePng(const std::string& path, int32_t width, int32_t height, int32_t channels,
                       std::span<const float> values, float low, float high) {
  const std::size_t size = imageSize(width, height, channels);
  if (values.size() != size) raiseError("bad image %d x %d x %d", width, height, channels);
  // An empty or reversed range falls back to 1, so values are shifted by low but never divided by
  // zero.
  const float range = high > low ? high - low : 1.0f;
  std::vector<uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) {
    const float unit = (values[i] - low) / range;
    // Values map linearly onto 0..255 and clamp outside low..high; with low 0 and high 2, 1.0
    // gives lround(127.5) = 128, and NaN gives 0.
    bytes[i] = std::isnan(unit) ? 0 : static_cast<uint8_t>(std::lround(std::clamp(unit, 0.0f, 1.0f) * 255.0f));
  }
  saveBottomUpPng(path, width, height, channels, bytes);
}

}  // namespace quorel
