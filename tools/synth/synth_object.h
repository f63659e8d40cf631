#pragma once
// The object standing on the page centre, in the board frame (cells).
//
// Sphere: centre (kPageCentreX, kPageCentreY, radius), resting on the page.
// Box: axis-aligned, its base centred on the page centre, from z = 0 to
// z = height. Vase and bowl: the solids of revolution of revolved_solid.h
// about the vertical axis through the page centre. Parts: the union of
// `parts` (solid_parts.h), placed in the board frame. By default all carry
// a smooth colour texture, so that their surface is not a flat patch, and
// none makes checkerboard-like corners; `paint` (object_paint.h) paints
// them otherwise.

#include <Imath/ImathVec.h>

#include <optional>
#include <vector>

#include "tools/synth/object_paint.h"
#include "tools/synth/solid_parts.h"

namespace quorel {

namespace synth {

using Imath::V3d;

enum class ObjectKind { None, Sphere, Box, Vase, Bowl, Parts };

struct ObjectShape {
  ObjectKind kind = ObjectKind::None;
  double radius = 2.0;               // sphere, cells
  V3d boxSize = V3d(3.0, 2.0, 2.5);  // box: x, y, z extents, cells
  std::vector<SolidPart> parts;      // Parts: their union
  Paint paint;
};

struct SurfaceHit {
  double t;    // ray parameter: point = origin + t * direction
  V3d colour;  // reflectance per channel (r, g, b), 0..1
  V3d normal;  // unit outward normal
  double gloss = 0.0;  // the paint's gloss (object_paint.h)
};

// The first hit of the ray origin + t * direction (t > 0) with the object;
// empty when it misses or there is no object. The shape is assumed valid.
std::optional<SurfaceHit> intersectObject(const ObjectShape& shape, const V3d& origin, const V3d& direction);

// The shape as parts: one part for a sphere, a box or a solid of
// revolution, the parts themselves for Parts, none for None.
std::vector<SolidPart> partsOf(const ObjectShape& shape);

// Raises "synth: ..." on a sphere radius, box size or part that is not
// positive and finite, and on a paint out of range.
void validateShape(const ObjectShape& shape);

}  // namespace synth

}  // namespace quorel
