#pragma once
// Vertices whose coordinates are not finite (NaN or infinite), as a damaged
// file can hold them: they draw nothing, spoil the view's bounds and no
// writer takes them. A load keeps the rest of the model and says what went.

#include <cstdint>

#include "quorel/tree.h"

namespace quorel {

// Drops every triangle with a corner whose coordinates are not finite
// (and its row of "normi" or "texi" when those index per corner), then
// moves each such vertex, now used by no triangle, onto a finite vertex of
// its array (the origin when it has none). The root must have passed
// validateModel. Returns the number of triangles dropped.
int64_t dropNonFiniteTriangles(const pnt& root);

}  // namespace quorel
