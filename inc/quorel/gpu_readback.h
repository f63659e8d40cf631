#pragma once
// Reading GPU results back for checks and for a person to look at. GL rows
// run bottom-up (texel y = 0 first); the PNG helpers flip them so the saved
// picture is upright.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace quorel {

class Texture;

// Every texel of `texture` as floats: width * height * channels values,
// bottom row first. Binds the texture on unit 0.
std::vector<float> readTexture(const Texture& texture);

// RGB bytes of the width x height region at the origin of the framebuffer
// being read (the window, or the render target while one is set), bottom row
// first.
std::vector<uint8_t> readFramebufferRgb(int32_t width, int32_t height);

// Saves bottom-up float rows as an 8-bit PNG: values map linearly from
// [low, high] to 0..255 (clamped; NaN gives 0). channels 1, 2 or 4. Raises
// as savePng, or for a size that does not match `values`.
void saveFloatImagePng(const std::string& path, int32_t width, int32_t height, int32_t channels,
                       std::span<const float> values, float low, float high);
// Saves bottom-up 8-bit rows (as readFramebufferRgb gives them) as a PNG.
void saveBottomUpPng(const std::string& path, int32_t width, int32_t height, int32_t channels,
                     std::span<const uint8_t> pixels);

}  // namespace quorel
