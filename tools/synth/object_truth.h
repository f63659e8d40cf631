#pragma once
// The true surface of the synthetic object (synth_object.h), to measure a
// scan against: distances to it and points spread evenly over it. Board
// frame, cells.

#include <Imath/ImathVec.h>

#include <vector>

#include "tools/synth/synth_object.h"

namespace quorel {

namespace synth {

// Distance from `point` to the object's surface (none: infinity); within
// overlapping parts the depth in the deepest of them, which may fall short.
double distanceToObject(const ObjectShape& shape, const V3d& point);

// Points about `spacing` apart over the object's surface, leaving out what
// lies on the page (the box's base, a solid's foot) or inside another
// part: a scan cannot see it. Deterministic.
std::vector<V3d> objectSurfaceSamples(const ObjectShape& shape, double spacing);

}  // namespace synth

}  // namespace quorel
