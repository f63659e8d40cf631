#pragma once
// A mesh map's texture as the writers see it, and the one mapping between
// "textc" (texels of the texture: column, row from the top) and the
// normalised (u, v) of the file formats (v up from the image's bottom row).

#include <array>
#include <string>

#include "quorel/tree.h"

namespace quorel {

struct MeshTexture {
  const cArray* image = nullptr;  // null: the mesh has no "texture"
  int width = 0, height = 0;      // pixels
  bool rgba = false;              // four channels per pixel, else grey
};

// The mesh's "texture" (width nx / 4 with "RGBA", else nx; height ny).
MeshTexture textureOf(const pnt& mesh);

// The last textured mesh's texture: the one image a model file holds.
MeshTexture lastTextureOf(const cNameSpaceArray& meshes);

// Texel (x, y) of a w x h texture as (u, v): u = x / w,
// v = (h - 0.5 - y) / h. texelOf is its inverse.
std::array<float, 2> uvOf(float x, float y, int width, int height);
std::array<float, 2> texelOf(float u, float v, int width, int height);

// Colour of the texel nearest to (x, y), clamped into the image, as bytes
// R, G, B, A (grey textures give three equal bytes and A 255).
std::array<uint8_t, 4> texelColour(const MeshTexture& texture, float x, float y);

// The texture as a JPEG at the export quality.
std::string textureJpeg(const MeshTexture& texture);

}  // namespace quorel
