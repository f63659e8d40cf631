/*
 * Cuts a triangle list into chunks within a vertex and triangle limit, mapping each chunk's
 * vertices back to source vertices.
 */
#include "mesh/io/mesh_chunks.h"

#include <cassert>
#include <numeric>

namespace quorel {

std::vector<MeshChunk> chunksWithin(const cArray& verti, int32_t vertexCount, int32_t limit) {
  assert(limit >= 3);
  const int32_t* corners = verti.as<int32_t>();
  const int32_t triangles = verti.ny;
  // Within the limits the whole mesh is one chunk in which vertex i is source vertex i.
  if (vertexCount <= limit && triangles <= limit) {
    MeshChunk whole;
    whole.vertices.resize(static_cast<std::size_t>(vertexCount));
    std::iota(whole.vertices.begin(), whole.vertices.end(), 0);
    whole.triangles.assign(corners, corners + 3 * static_cast<std::size_t>(triangles));
    return {std::move(whole)};
  }
  std::vector<MeshChunk> chunks(1);
  std::vector<int32_t> local(static_cast<std::size_t>(vertexCount), -1);  // chunk index of a source vertex
  for (int32_t t = 0; t < triangles; ++t) {
    const int32_t* tri = corners + 3 * static_cast<std::size_t>(t);
    int32_t fresh = 0;
    // Counts corners not yet in the current chunk; a new vertex repeated within one triangle
    // counts twice, so a cut may come early but never late.
    for (int c = 0; c < 3; ++c) fresh += local[static_cast<std::size_t>(tri[c])] < 0 ? 1 : 0;
    MeshChunk* chunk = &chunks.back();
    if (chunk->vertices.size() + static_cast<std::size_t>(fresh) > static_cast<std::size_t>(limit) ||
        chunk->triangles.size() / 3 + 1 > static_cast<std::size_t>(limit)) {
      // Only the closing chunk's vertices are reset, which returns every entry of local to -1;
      // limit >= 3 lets any triangle fit the new chunk. With limit 3, (0,1,2) then (2,3,4) gives
      // chunks 0,1,2 and 2,3,4.
      for (const int32_t v : chunk->vertices) local[static_cast<std::size_t>(v)] = -1;
      chunk = &chunks.emplace_back();
    }
    for (int c = 0; c < 3; ++c) {
      int32_t& index = local[static_cast<std::size_t>(tri[c])];
      if (index < 0) {
        index = static_cast<int32_t>(chunk->vertices.size());
        chunk->vertices.push_back(tri[c]);
      }
      chunk->triangles.push_back(index);
    }
  }
  return chunks;
}

}  // namespace quorel
