#pragma once
// Compaction: a list of triangle corners over a large vertex array becomes a
// self-contained mesh map holding only the vertices it uses.

#include <cstdint>
#include <vector>

#include "quorel/tree.h"

namespace quorel {

struct CompactMesh {
  cArray vert;   // tFloat 3 x U: the used vertices in ascending old index
  cArray verti;  // tInt 3 x (corners / 3): the corners renumbered, same order
};

// `corners` holds old vertex indices, three per triangle, each below
// vertices.ny (the caller has checked them). New numbers follow ascending
// old index.
CompactMesh compactCorners(const std::vector<int32_t>& corners, const cArray& vertices);

// A new mesh map holding only "vert" and "verti" of the compacted mesh.
pnt compactMeshMap(CompactMesh&& mesh);

}  // namespace quorel
