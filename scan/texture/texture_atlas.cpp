#include "scan/texture/texture_atlas.h"

#include <algorithm>
#include <cmath>

namespace quorel {

namespace {

// The triangle's legs run from half a texel inside the cell's low edges to
// a whole texel inside its high edges: the file formats read a texel half a
// row lower than the window does, and both stay inside the cell.
constexpr double kLowInset = 0.5, kHighInset = 1.0;

double legOf(int32_t cell) { return std::max(0.0, cell - kLowInset - kHighInset); }

}  // namespace

std::array<Imath::V2d, 3> TextureAtlas::corners(int32_t t) const {
  const Imath::V2i o = cellOrigin(t);
  const Imath::V2d low(o.x + kLowInset, o.y + kLowInset);
  const double leg = legOf(cell);
  return {low, low + Imath::V2d(leg, 0), low + Imath::V2d(0, leg)};
}

Imath::V2d TextureAtlas::weightsAt(int32_t i, int32_t j) const {
  const double leg = legOf(cell);
  if (leg == 0) return {1.0 / 3, 1.0 / 3};  // a cell of a texel or two: the triangle's middle
  double u = std::max(0.0, (i + 0.5 - kLowInset) / leg), v = std::max(0.0, (j + 0.5 - kLowInset) / leg);
  if (u + v > 1) {  // beyond the long side: the nearest point of it
    const double along = std::clamp((u - v + 1) / 2, 0.0, 1.0);
    u = along;
    v = 1 - along;
  }
  return {u, v};
}

std::optional<TextureAtlas> atlasFor(int32_t triangles, int32_t width, int32_t height) {
  if (triangles <= 0 || width <= 0 || height <= 0) return std::nullopt;
  const double texels = static_cast<double>(width) * height;
  if (texels < triangles) return std::nullopt;
  auto cell = static_cast<int32_t>(std::min<double>(kMostCell, std::sqrt(texels / triangles)));
  while (cell > 1 && static_cast<int64_t>(width / cell) * (height / cell) < triangles) --cell;
  return TextureAtlas{width, height, cell, width / cell};
}

}  // namespace quorel
