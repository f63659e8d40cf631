#pragma once
// A minimal PNG writer for images a person should look at (debug output of
// GPU passes, test artefacts): 8 bits per channel, no compression (stored
// deflate blocks), so it needs no zlib.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace quorel {

// The PNG file bytes of a width x height image with `channels` 8-bit values
// per pixel (1 grey, 2 grey + alpha, 3 RGB, 4 RGBA), rows top to bottom.
// Raises "PNG: bad image %d x %d x %d" for a non-positive size, another
// channel count, or `pixels` not holding width * height * channels bytes.
std::vector<uint8_t> encodePng(int32_t width, int32_t height, int32_t channels, std::span<const uint8_t> pixels);

// Writes encodePng's bytes to `path` through a temporary file beside it
// (AtomicFile), so a failed save leaves an existing file intact; raises as
// encodePng or "write error: <path>: <reason>" (atomic_file.h).
void savePng(const std::string& path, int32_t width, int32_t height, int32_t channels, std::span<const uint8_t> pixels);

}  // namespace quorel
