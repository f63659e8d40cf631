#pragma once
// Splitting the first mesh of a model root into its connected components.
// Both operations read "meshes"[0]'s own "vert" (tFloat 3 x N) and "verti"
// (tInt 3 x M), raise "[key] not found" or an index message when they are
// missing or out of range, and change nothing until every new array is
// built. Nothing happens when the root has no "meshes" (or an empty list).

#include "quorel/tree.h"

namespace quorel {

// Mesh 0 keeps its "vert" and other keys but its "verti" becomes the largest
// component's triangles; every further component of more than 3 triangles
// becomes a mesh holding only "verti", inserted right after mesh 0 so that by
// the shared-vertex rule it indexes mesh 0's vertices (while the list holds
// fewer than 2000 meshes). Components of 3 triangles or fewer are dropped.
// Order: larger triangle count first, equal counts the later-created first.
void xr_split_objects(pnt& root);

// Every component with at least 4 distinct vertices becomes a self-contained
// mesh ("vert" and "verti" only, vertices in ascending old index), appended
// in order of falling vertex count; mesh 0 is then removed.
void splitObjectsCompact(pnt& root);

}  // namespace quorel
