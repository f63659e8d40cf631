/*
 * Builds the sphere model as a latitude-longitude grid of vertices with texel coordinates, an
 * index list of two triangles per quad, and a checker texture made in memory. The single mesh is
 * then placed in the "meshes" list of a ROOT node.
 */
#include "tools/model_samples/textured_sphere.h"

#include <algorithm>
#include <cmath>

#include "quorel/error.h"
#include "quorel/numbers.h"

namespace quorel {

namespace {

// Checker cells per texture side, and the grid line width in texels.
constexpr int32_t kCheckers = 8;
constexpr int32_t kGridLine = 2;

// Colours of the checker cells, red, green, blue.
constexpr float kPalette[][3] = {{0.95f, 0.55f, 0.15f}, {0.2f, 0.6f, 0.9f}, {0.9f, 0.85f, 0.3f}, {0.3f, 0.8f, 0.4f}};

cArray checkerTexture(int32_t side) {
  cArray image(tFloat, 4 * side, side, 1);
  float* texel = image.as<float>();
  // The cell is kept at least one texel wide: side 4 gives cells of 1, and then every texel lies
  // on the grid because x % 1 < kGridLine.
  const int32_t cell = std::max(1, side / kCheckers);
  for (int32_t y = 0; y < side; ++y) {
    for (int32_t x = 0; x < side; ++x, texel += 4) {
      const int32_t cx = x / cell, cy = y / cell;
      // Picks the palette entry from the cell's column and row, e.g. cell (0, 1) gives (0 + 2 + 1)
      // % 4 = 3.
      const float* colour = kPalette[(cx + 2 * cy + (cx + cy) % 2) % 4];
      const bool grid = x % cell < kGridLine || y % cell < kGridLine;
      // Grid texels get the cell colour at a quarter of its brightness, and alpha is always 1.
      for (int c = 0; c < 3; ++c) texel[c] = grid ? colour[c] * 0.25f : colour[c];
      texel[3] = 1.0f;
    }
  }
  return image;
}

}  // namespace

pnt texturedSphere(int32_t rings, int32_t segments, float radius, const float centre[3], int32_t textureSide) {
  if (rings < 2 || segments < 2 || textureSide < 2) raiseError("texturedSphere: bad counts %d, %d, %d", rings, segments, textureSide);
  // segments + 1 columns: the seam longitude appears at both s = 0 and s = segments, at the same
  // position but with texture u of 0 and textureSide.
  const int32_t columns = segments + 1;
  cArray vert(tFloat, 3, (rings + 1) * columns, 1);
  cArray textc(tFloat, 3, (rings + 1) * columns, 1);
  float* v = vert.as<float>();
  float* t = textc.as<float>();
  for (int32_t r = 0; r <= rings; ++r) {
    // theta runs from 0 at the top pole (y = centre + radius) to pi at the bottom, so every vertex
    // of the first and the last ring shares one position.
    const float theta = kPiF * static_cast<float>(r) / static_cast<float>(rings);
    for (int32_t s = 0; s <= segments; ++s, v += 3, t += 3) {
      const float phi = 2.0f * kPiF * static_cast<float>(s) / static_cast<float>(segments);
      v[0] = centre[0] + radius * std::sin(theta) * std::cos(phi);
      v[1] = centre[1] + radius * std::cos(theta);
      v[2] = centre[2] - radius * std::sin(theta) * std::sin(phi);
      t[0] = static_cast<float>(textureSide) * static_cast<float>(s) / static_cast<float>(segments);
      // v is flipped so the top ring gets textureSide and the bottom ring 0; coordinates are in
      // texels, not 0..1.
      t[1] = static_cast<float>(textureSide) * static_cast<float>(rings - r) / static_cast<float>(rings);
    }
  }
  cArray verti(tInt, 3, 2 * rings * segments, 1);
  int32_t* i = verti.as<int32_t>();
  for (int32_t r = 0; r < rings; ++r) {
    for (int32_t s = 0; s < segments; ++s, i += 6) {
      // a and b are neighbours on ring r, and c and d sit in the same columns on ring r + 1; each
      // quad gives the triangles (a, c, d) and (a, d, b).
      const int32_t a = r * columns + s, b = a + 1, c = a + columns, d = c + 1;
      const int32_t quad[6] = {a, c, d, a, d, b};
      std::copy(quad, quad + 6, i);
    }
  }
  pnt mesh = pnt::make(tNameSpace);
  mesh.addString("name", "sphere");
  mesh.addArray("vert", vert);
  mesh.addArray("verti", verti);
  mesh.addArray("textc", textc);
  mesh.addArray("texture", checkerTexture(textureSide));
  mesh.addInt("RGBA", 1);
  pnt root = pnt::make(tNameSpace);
  root.addString("name", "ROOT");
  cNameSpaceArray meshes;
  meshes.push_back(mesh);
  root.addNsa("meshes", meshes);
  return root;
}

}  // namespace quorel
