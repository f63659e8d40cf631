#pragma once
// The object standing on the page centre, in the board frame (cells).
//
// Sphere: centre (kPageCentreX, kPageCentreY, radius), resting on the page.
// Box: axis-aligned, its base centred on the page centre, from z = 0 to
// z = height. Vase and bowl: the solids of revolution of revolved_solid.h
// about the vertical axis through the page centre. All carry a smooth
// colour texture, so that their surface is not a flat patch, and none makes
// checkerboard-like corners.

#include <Imath/ImathVec.h>

#include <optional>

namespace quorel {

namespace synth {

using Imath::V3d;

enum class ObjectKind { None, Sphere, Box, Vase, Bowl };

struct ObjectShape {
  ObjectKind kind = ObjectKind::None;
  double radius = 2.0;               // sphere, cells
  V3d boxSize = V3d(3.0, 2.0, 2.5);  // box: x, y, z extents, cells
};

struct SurfaceHit {
  double t;    // ray parameter: point = origin + t * direction
  V3d colour;  // reflectance per channel (r, g, b), 0..1
  V3d normal;  // unit outward normal
};

// The first hit of the ray origin + t * direction (t > 0) with the object;
// empty when it misses or there is no object. The shape is assumed valid.
std::optional<SurfaceHit> intersectObject(const ObjectShape& shape, const V3d& origin, const V3d& direction);

// Raises "synth: ..." on a sphere radius or box size that is not positive
// and finite.
void validateShape(const ObjectShape& shape);

}  // namespace synth

}  // namespace quorel
