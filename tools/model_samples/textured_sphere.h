#pragma once
// A procedurally textured sphere as a model root (mesh/mesh_tree.h): one
// mesh with "vert", "verti", "textc" (texels) and an RGBA "texture" of
// coloured checkers with a darker grid, so that a picture shows both the
// lighting and the texture.

#include <cstdint>

#include "quorel/tree.h"

namespace quorel {

// rings x segments quads of latitude and longitude on a sphere of `radius`
// around `centre`: (rings + 1) x (segments + 1) vertices and
// 2 x rings x segments triangles, counter-clockwise seen from outside. The
// texture is textureSide x textureSide texels. Raises on a count below 2,
// or a size whose arrays do not fit in memory.
pnt texturedSphere(int32_t rings, int32_t segments, float radius, const float centre[3], int32_t textureSide);

}  // namespace quorel
