#pragma once
// Reformat: copies the marked meshes of a model into a new compact model and
// welds the large ones (mesh/io/marked_exports.h writes them out).
// A mesh is marked when its "disablePaint" is 1 (or always, with all).

#include "quorel/tree.h"

namespace quorel {

// Meshes of more vertices than this are welded by the reduce phase.
inline constexpr int32_t kReduceAboveVertices = 3000;

// One self-contained mesh ("vert", "verti" only, vertices in ascending old
// index) per marked mesh of src (every mesh with all), following the
// shared-vertex rule. Raises on a missing array or an index out of range.
cNameSpaceArray compactMeshes(const pnt& src, bool all);

// Adds "meshes" to dst (a map without "meshes", else "[meshes] already
// found"): one self-contained mesh ("vert", "verti") per marked mesh of src,
// following the shared-vertex rule, with vertices in ascending old index;
// meshes above kReduceAboveVertices vertices are then welded. With all,
// every mesh is marked, src's map is emptied and src then shares dst's map.
// Any failure (a bad index, a coordinate that cannot be welded) raises and
// leaves both src and dst as they were.
void reformatModel(pnt& src, pnt& dst, bool all);
void reformatSelected(pnt& src, pnt& dst);

}  // namespace quorel
