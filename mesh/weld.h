#pragma once
// Vertex weld: snaps the vertices that triangles use onto the 1e-4 grid of
// VertexMap, merges those that share a cell and renumbers the survivors in
// ascending key order.

#include "quorel/tree.h"

// Welds one mesh map in place: "vert" (tFloat 3 x N) becomes the U snapped
// positions in key order and "verti" (tInt 3 x M) is rewritten to the new
// numbers (triangles keep their order; none is removed, so a triangle whose
// corners share a cell keeps repeated indices). Per-vertex arrays "norm" and
// "textc" with N items follow: each merged vertex takes the item of the
// first vertex (in corner order) that reached its cell; "normi" is dropped
// when "norm" follows, since one normal per vertex needs no index. Vertices
// no triangle uses disappear.
//
// Raises, before anything changes, on a missing or misshapen "vert" or
// "verti", an index out of range, or a coordinate that is not finite or too
// large for a grid key. Prints U (" rmap.mapV.size()") and two progress
// lines on diag().
void remove_duplicated_vert(cNameSpace& mesh);
