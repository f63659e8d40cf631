#pragma once
// The 3-D convex hull of a point set in O(n log n): Chan's minimalist
// divide-and-conquer formulation (a kinetic merge of 2-D lower hulls over
// doubly linked point lists), run once for the lower and once, with z
// negated, for the upper hull. The points are first turned by 0.1 radian
// about z and mirrored in y, which breaks the x ties of lattice input.

#include <vector>

#include "scan/surface/surface_geometry.h"

namespace quorel {

// triangles := the hull triangles of `points`, as indices into `points`,
// each oriented so that it faces the origin (its normal
// (P0 - P1) x (P1 - P2) points away from the origin side of the centroid
// test g . n <= 0). One or two points give no triangle. Prints the point and
// triangle counts and the time on diag().
//
// Ties of lattice input are broken by moving every point by a fixed amount
// of about 1e-7 of the set's extent; coplanar points may then give slivers.
// Input so degenerate that it would still overrun the working arrays or
// loop raises "rHill: degenerate point set"; non-finite coordinates raise
// "rHill: point is not finite". On a raise `triangles` holds no partial
// result.
void rHill(const std::vector<Imath::V3f>& points, std::vector<quorel::Triangle>& triangles);

}  // namespace quorel
