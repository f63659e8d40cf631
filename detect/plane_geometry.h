#pragma once
// Small plane helpers of the pose code, in pixels or any plane units.

#include <Imath/ImathVec.h>

#include <optional>

namespace quorel {

// Euclidean distance between two points.
inline float pointDistance(const Imath::V2f& a, const Imath::V2f& b) { return (a - b).length(); }

// The parameters (t, u) at which the lines p1 + t (p2 - p1) and
// p3 + u (p4 - p3) cross, from the x and y components only (z is ignored).
// None when the lines are parallel in the plane or one has no length there.
std::optional<Imath::V2d> lineIntersect2d(const Imath::V3d& p1, const Imath::V3d& p2, const Imath::V3d& p3,
                                          const Imath::V3d& p4);

}  // namespace quorel
