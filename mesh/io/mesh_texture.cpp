/*
 * Reads a mesh's "texture" entry into a MeshTexture, then maps between texel positions and (u, v)
 * and samples or encodes that image. The image stays owned by the mesh's tree: a MeshTexture holds
 * only a pointer into it, so it is valid only while that mesh lives.
 */
#include "mesh/io/mesh_texture.h"

#include <algorithm>
#include <cmath>

#include "mesh/io/jpeg_texture.h"

namespace quorel {

namespace {

constexpr int kJpegQuality = 100;

int clampedIndex(float position, int size) {
  // Positions at or below zero, and NaN (every comparison with it is false), give the first index.
  // The inner min keeps the float within `size` before the int cast. With size 4: 3.7 gives 3, and
  // 5.0 gives 4, then 3.
  if (!(position > 0.0f)) return 0;  // also NaN
  return std::min(static_cast<int>(std::min(position, static_cast<float>(size))), size - 1);
}

}  // namespace

MeshTexture textureOf(const pnt& mesh) {
  MeshTexture t;
  const NsEntry* e = mesh.rNs().findEntry("texture");
  if (e == nullptr) return t;
  t.image = &e->value.rCa();
  t.rgba = mesh.has("RGBA");
  // With "RGBA" each pixel takes four floats of a row: nx 1024 gives width 256.
  t.width = t.rgba ? t.image->nx / 4 : t.image->nx;
  t.height = t.image->ny;
  return t;
}

MeshTexture lastTextureOf(const cNameSpaceArray& meshes) {
  MeshTexture last;
  for (const pnt& mesh : meshes) {
    const MeshTexture t = textureOf(mesh);
    // A later textured mesh replaces an earlier one. An empty list, or one with no texture, leaves
    // image null.
    if (t.image != nullptr) last = t;
  }
  return last;
}

std::array<float, 2> uvOf(float x, float y, int width, int height) {
  const auto w = static_cast<float>(width), h = static_cast<float>(height);
  // With w = h = 4, texel (1, 0) gives u 0.25 and v (4 - 0.5 - 0) / 4 = 0.875. texelOf turns these
  // back into (1, 0).
  return {x / w, (h - 0.5f - y) / h};
}

std::array<float, 2> texelOf(float u, float v, int width, int height) {
  const auto w = static_cast<float>(width), h = static_cast<float>(height);
  return {u * w, h - 0.5f - v * h};
}

std::array<uint8_t, 4> texelColour(const MeshTexture& texture, float x, float y) {
  const auto column = static_cast<std::size_t>(clampedIndex(x, texture.width));
  const auto row = static_cast<std::size_t>(clampedIndex(y, texture.height));
  const float* pixels = texture.image->as<float>();
  const std::size_t at = row * static_cast<std::size_t>(texture.width) + column;
  if (!texture.rgba) {
    const uint8_t grey = sampleByte(pixels[at]);
    return {grey, grey, grey, 255};
  }
  return {sampleByte(pixels[4 * at]), sampleByte(pixels[4 * at + 1]), sampleByte(pixels[4 * at + 2]),
          sampleByte(pixels[4 * at + 3])};
}

std::string textureJpeg(const MeshTexture& texture) {
  return encodeJpeg(kJpegQuality, texture.width, texture.height, texture.rgba, texture.image->as<float>());
}

}  // namespace quorel
