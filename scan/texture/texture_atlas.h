#pragma once
// The texture image as an atlas: every triangle of the mesh owns one square
// cell of texels, in triangle order, row after row of cells from the
// image's top left. The triangle lies in its cell as a right triangle
// (corner 0 at the cell's low corner, corner 1 along the row, corner 2
// down the column), and the cell's texels outside it hold the colour of the
// triangle's nearest point: filtering and the half-texel shift of the file
// formats' (u, v) (mesh/io/mesh_texture.h) never reach a neighbour's cell.
//
// Texel positions are those of "textc": column, row from the image's top,
// texel (i, j) covering [i, i + 1) x [j, j + 1).

#include <Imath/ImathVec.h>

#include <array>
#include <cstdint>
#include <optional>

namespace quorel {

struct TextureAtlas {
  int32_t width = 0, height = 0;  // the image, texels
  int32_t cell = 0;               // a cell's side, texels (1 or more)
  int32_t columns = 0;            // cells along a row

  // The top-left texel of triangle t's cell.
  Imath::V2i cellOrigin(int32_t t) const { return {(t % columns) * cell, (t / columns) * cell}; }
  // Where triangle t's three corners lie in the image.
  std::array<Imath::V2d, 3> corners(int32_t t) const;
  // The barycentric weights of corners 1 and 2 (corner 0's: 1 - both) of
  // the triangle's point nearest to the centre of texel (i, j) of its cell
  // (0 .. cell - 1 each).
  Imath::V2d weightsAt(int32_t i, int32_t j) const;
};

// A cell's largest side, texels: the triangle's legs then span 10.5
// texels, two or more a frame pixel for a triangle of the Mesher's (a few
// voxels a side), so a larger cell adds texels and time, not detail
// (16 measured 0.2 to 0.3 points better on the tuning objects at 1.4 to 2.5
// times the mesh pass's time).
inline constexpr int32_t kMostCell = 12;

// The atlas of the largest cells, up to kMostCell, that hold `triangles`
// cells in a `width` x `height` image; none when the image holds fewer
// texels than triangles.
std::optional<TextureAtlas> atlasFor(int32_t triangles, int32_t width, int32_t height);

}  // namespace quorel
