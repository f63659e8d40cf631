#pragma once
// The point of a triangle nearest to a point.

#include <Imath/ImathVec.h>

namespace quorel {

// The point of triangle abc nearest to p (Ericson, Real-Time Collision
// Detection, 5.1.5).
Imath::V3d nearestOnTriangle(const Imath::V3d& p, const Imath::V3d& a, const Imath::V3d& b, const Imath::V3d& c);

}  // namespace quorel
