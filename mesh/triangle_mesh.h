#pragma once
// The triangle mesh the scan's stages hand on to each other: the surface
// makes it, the completion and the texture rework it, the window shows and
// saves it. Trees of it are made only for files and step messages
// (triangle_mesh_tree.h).
//
// Coordinates are board cells measured from the volume cube's corner (x the
// volume's column, y its row, z its slice, each times the cube's size /
// 256). Triangles are three 0-based vertex indices.

#include <Imath/ImathVec.h>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace quorel {

using Triangle = std::array<int32_t, 3>;

// An image of float texels, row after row, `channels` values a texel (1
// grey, 4 RGBA); `texels` holds channels x width x height values.
struct MeshTexture {
  int32_t width = 0;   // texels
  int32_t height = 0;  // texels
  int32_t channels = 1;
  std::vector<float> texels;

  bool operator==(const MeshTexture&) const = default;
};

// `normals` and `textureCoordinates` are either empty or hold one item per
// vertex. Texture coordinates are texels of `texture`: column, row, and a
// depth 0 to 1 (texture_mapping.h).
struct TriangleMesh {
  std::vector<Imath::V3f> vertices;
  std::vector<Triangle> triangles;
  std::vector<Imath::V3f> normals;
  std::vector<Imath::V3f> textureCoordinates;
  std::optional<MeshTexture> texture;

  // No mesh: nothing made yet, or nothing survived.
  bool empty() const { return vertices.empty() && triangles.empty(); }
  bool operator==(const TriangleMesh&) const = default;
};

// The vertex triples and triangle corners as flat arrays, for the helpers
// that take them so (geometry.h: vertex j at [3j] .. [3j + 2]).
static_assert(sizeof(Imath::V3f) == 3 * sizeof(float) && sizeof(Triangle) == 3 * sizeof(int32_t));
inline std::span<const float> flatFloats(const std::vector<Imath::V3f>& v) {
  return {v.empty() ? nullptr : &v.front().x, 3 * v.size()};
}
inline std::span<float> flatFloats(std::vector<Imath::V3f>& v) { return {v.empty() ? nullptr : &v.front().x, 3 * v.size()}; }
inline std::span<const int32_t> flatCorners(const std::vector<Triangle>& t) {
  return {t.empty() ? nullptr : t.front().data(), 3 * t.size()};
}
inline std::span<int32_t> flatCorners(std::vector<Triangle>& t) {
  return {t.empty() ? nullptr : t.front().data(), 3 * t.size()};
}

}  // namespace quorel
