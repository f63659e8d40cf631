#pragma once
// JPEG images of mesh textures, and the angle helper of the .3ds export.

#include <string>

namespace quorel {

// Writes a baseline RGB JPEG of `width` x `height` pixels at `quality`
// (1..100). `pixels` holds height rows of width samples (grey) or of
// width x 4 interleaved samples R, G, B, A (rgba; alpha is dropped), each
// nominally 0..1: a sample becomes trunc(s * 255) clamped to 0..255 (NaN to
// 0). The file is saved safely (temporary file and rename). Raises, before
// any file is touched, on a width or height <= 0 or above 65500, and on any
// libjpeg error (its message) or write failure ("write error: <path>: ...").
void writeJpeg(const char* path, int quality, int width, int height, bool rgba, const float* pixels);

// The same image as JPEG bytes in memory.
std::string encodeJpeg(int quality, int width, int height, bool rgba, const float* pixels);

// |a - b| brought into 0..pi (radians).
float angleDistance(float a, float b);

}  // namespace quorel
