#pragma once
// Cutting a triangle list into chunks that a format with a per-mesh limit
// can hold (.3ds: 65535 vertices and 65535 faces per mesh).

#include <cstdint>
#include <vector>

#include "quorel/carray.h"

namespace quorel {

struct MeshChunk {
  std::vector<int32_t> vertices;   // the source vertex of each chunk vertex
  std::vector<int32_t> triangles;  // three chunk-vertex indices per triangle
};

// Triangles are taken in order; a chunk ends when the next triangle would
// bring it above `limit` vertices or `limit` triangles. A mesh within the
// limits is one chunk whose vertices are all source vertices in order
// (triangles unchanged), so small meshes are written as they are. Vertices
// shared across a cut are repeated in each chunk. `verti` is 3 x M int32
// with every index below `vertexCount`; limit >= 3.
std::vector<MeshChunk> chunksWithin(const cArray& verti, int32_t vertexCount, int32_t limit);

}  // namespace quorel
