#pragma once
// Vertex weld: snaps the vertices that triangles use onto the 1e-4 grid of
// VertexMap, merges those that share a cell and renumbers the survivors in
// ascending key order.

#include "quorel/tree.h"

namespace quorel {

// Welds one mesh map in place: "vert" (tFloat 3 x N) becomes the U snapped
// positions in key order and "verti" (tInt 3 x M) is rewritten to the new
// numbers (triangles keep their order; none is removed, so a triangle whose
// corners share a cell keeps repeated indices). The per-vertex arrays
// (kPerVertexKeys: "norm", "textc", "text") follow: each welded vertex
// takes the item of the first corner (in corner order) that lands on it,
// so they end with U items. A corner's normal is the one "normi" names when
// "normi" gives every corner of "verti" a normal of "norm" (as .x files
// store them, per corner), else that of its vertex when "norm" has N
// items; "normi" is dropped once "norm" follows, since one normal per
// vertex needs no index. An array that fits neither way is left as it is.
// Vertices no triangle uses disappear.
//
// Raises, before anything changes, on a missing or misshapen "vert" or
// "verti", an index out of range, or a coordinate that is not finite or too
// large for a grid key. Prints U (" rmap.mapV.size()") and two progress
// lines on diag().
void remove_duplicated_vert(cNameSpace& mesh);

}  // namespace quorel
