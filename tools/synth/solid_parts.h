#pragma once
// Simple solids that a synthetic object is built of, as a union: spheres,
// boxes, capped cylinders, capsules, tori and solids of revolution, placed
// anywhere in the board frame (cells). Each answers the first hit of a ray,
// its signed distance (negative inside) and points spread evenly over its
// surface. Written from the geometry alone, independently of the
// scanner's own code, so that a scan is measured against the truth.

#include <Imath/ImathVec.h>

#include <optional>
#include <vector>

#include "tools/synth/revolved_solid.h"

namespace quorel {

namespace synth {

enum class SolidKind { Sphere, Box, Cylinder, Capsule, Torus, Revolved };

// Sphere: centre `a`, radius. Box: corners `a` (low) and `b` (high), axis
// aligned. Cylinder and capsule: the axis from `a` to `b`, radius. Torus:
// centre `a`, the unit normal of its plane `axis`, ring radius `radius`,
// tube radius `tube`. Revolved: `profile` about the vertical axis through
// `a` (its z ignored).
struct SolidPart {
  SolidKind kind = SolidKind::Sphere;
  V3d a = V3d(0.0), b = V3d(0.0);
  double radius = 1.0, tube = 0.0;
  V3d axis = V3d(0, 0, 1);
  const Profile* profile = nullptr;  // static storage (vaseProfile(), ...)
};

struct PartHit {
  double t;    // ray parameter
  V3d normal;  // unit, outward
};

// The first hit (t > 0) of origin + t * direction with the part's surface.
std::optional<PartHit> hitPart(const SolidPart& part, const V3d& origin, const V3d& direction);

// Signed distance from `point` to the part's surface: negative inside.
double signedDistance(const SolidPart& part, const V3d& point);
// The same to the union of `parts`: negative inside some part.
double signedDistance(const std::vector<SolidPart>& parts, const V3d& point);

// Points about `spacing` apart, evenly by area, over the part's surface.
// Deterministic.
void partSurfaceSamples(const SolidPart& part, double spacing, std::vector<V3d>& out);

// Raises "synth: ..." on a part whose sizes are not positive and finite.
void validatePart(const SolidPart& part);

}  // namespace synth

}  // namespace quorel
