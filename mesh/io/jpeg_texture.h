#pragma once
// JPEG images of mesh textures, and the angle helper of the .3ds export.

#include <cstdint>
#include <string>
#include <vector>

namespace quorel {

// Writes a baseline RGB JPEG of `width` x `height` pixels at `quality`
// (1..100). `pixels` holds height rows of width samples (grey) or of
// width x 4 interleaved samples R, G, B, A (rgba; alpha is dropped), each
// nominally 0..1: a sample becomes trunc(s * 255) clamped to 0..255 (NaN to
// 0). The file is saved safely (temporary file and rename). Raises, before
// any file is touched, on a width or height <= 0 or above 65500, and on any
// libjpeg error (its message) or write failure ("write error: <path>: ...").
void writeJpeg(const char* path, int quality, int width, int height, bool rgba, const float* pixels);

// A texture sample 0..1 as a byte: trunc(s * 255) clamped to 0..255, NaN 0.
uint8_t sampleByte(float s);

// The same image as JPEG bytes in memory.
std::string encodeJpeg(int quality, int width, int height, bool rgba, const float* pixels);

// A decoded texture image: height rows of width x 4 samples R, G, B, A in
// 0..1 (A 1), row 0 the top, as a mesh's "texture" with "RGBA" holds them.
struct TextureImage {
  int width = 0, height = 0;
  std::vector<float> rgba;
};

// Largest side of a texture read from a file: 4096 pixels (256 MiB of
// float samples).
inline constexpr int kMostTextureSide = 4096;

// Decodes JPEG bytes (grey or colour). Raises "JPEG: <libjpeg's message>"
// on damaged data and "texture of <w> x <h> pixels is larger than 4096 a
// side" before any pixel memory is taken.
TextureImage readJpegTexture(const std::string& bytes);

// |a - b| brought into 0..pi (radians).
float angleDistance(float a, float b);

}  // namespace quorel
