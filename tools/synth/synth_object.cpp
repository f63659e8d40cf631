/*
 * Ray intersection for the synthetic scene's object, which stands on the page centre, with a
 * colour per surface point. intersectObject dispatches through hitShape on the shape's kind: a
 * sphere or box resting on the page, a vase or bowl profile revolved about the vertical through
 * the page centre, or a union of SolidParts. The geometric texture is then repainted with the
 * shape's paint and given its gloss. partsOf returns the same geometry as SolidParts.
 * validateShape raises on sizes that are not positive and finite and on a parts object with no
 * part.
 */
#include "tools/synth/synth_object.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "quorel/error.h"
#include "tools/synth/printed_page.h"
#include "tools/synth/revolved_solid.h"

namespace quorel {

namespace synth {
namespace {

bool positiveFinite(double v) { return v > 0.0 && std::isfinite(v); }

// A smooth solid texture of the surface direction: colour waves across the
// sphere with no seam or pole.
V3d sphereTexture(const V3d& unit) {
  // Each channel is 0.55 ± 0.3, so it stays within [0.25, 0.85]; smooth functions of the Cartesian
  // components leave no seam.
  return V3d(0.55 + 0.3 * std::sin(5.0 * unit.x + 2.0 * unit.z), 0.55 + 0.3 * std::sin(5.0 * unit.y - 3.0 * unit.z),
             0.55 + 0.3 * std::sin(4.0 * (unit.x - unit.y) + 2.0));
}

// A different tint per face, with soft stripes up the sides.
V3d boxTexture(const V3d& point, int axis) {
  static const V3d kFaceTint[3] = {V3d(0.80, 0.45, 0.30), V3d(0.35, 0.65, 0.40), V3d(0.40, 0.50, 0.85)};
  // The top face (axis 2) is plain; the side faces are scaled between 0.6 and 1.0.
  const double stripes = axis == 2 ? 1.0 : 0.8 + 0.2 * std::sin((point.x + point.y) * 4.0 + point.z * 2.0);
  return kFaceTint[axis] * stripes;
}

std::optional<SurfaceHit> hitSphere(double radius, const V3d& origin, const V3d& direction) {
  // The sphere rests on the page, so its centre is one radius up.
  const V3d centre(kPageCentreX, kPageCentreY, radius);
  const V3d oc = origin - centre;
  const double a = direction.dot(direction);
  const double halfB = oc.dot(direction);
  const double c = oc.dot(oc) - radius * radius;
  // The direction is not normalised here, so the full quadratic with a is used.
  const double disc = halfB * halfB - a * c;
  if (disc < 0.0) return std::nullopt;
  const double root = std::sqrt(disc);
  double t = (-halfB - root) / a;
  if (!(t > 0.0)) t = (-halfB + root) / a;
  if (!(t > 0.0)) return std::nullopt;
  const V3d normal = (origin + direction * t - centre) / radius;
  return SurfaceHit{t, sphereTexture(normal), normal};
}

std::optional<SurfaceHit> hitBox(const V3d& size, const V3d& origin, const V3d& direction) {
  // The box stands on the page, centred on the page centre.
  const V3d lo(kPageCentreX - size.x / 2, kPageCentreY - size.y / 2, 0.0);
  const V3d hi(kPageCentreX + size.x / 2, kPageCentreY + size.y / 2, size.z);
  double tNear = -std::numeric_limits<double>::infinity(), tFar = std::numeric_limits<double>::infinity();
  int nearAxis = -1;
  double nearSign = 0.0;
  for (int axis = 0; axis < 3; ++axis) {
    if (direction[axis] == 0.0) {
      if (origin[axis] < lo[axis] || origin[axis] > hi[axis]) return std::nullopt;
      continue;
    }
    double t0 = (lo[axis] - origin[axis]) / direction[axis];
    double t1 = (hi[axis] - origin[axis]) / direction[axis];
    double sign = -1.0;  // entering through the low face
    if (t0 > t1) {
      std::swap(t0, t1);
      sign = 1.0;
    }
    if (t0 > tNear) {
      tNear = t0;
      nearAxis = axis;
      nearSign = sign;
    }
    tFar = std::min(tFar, t1);
  }
  // Only hits from outside count: the camera never sits inside the object.
  if (nearAxis < 0 || tNear > tFar || !(tNear > 0.0)) return std::nullopt;
  V3d normal(0, 0, 0);
  normal[nearAxis] = nearSign;
  return SurfaceHit{tNear, boxTexture(origin + direction * tNear, nearAxis), normal};
}

// The object's own waves round a point 2 cells over the page centre.
V3d solidTexture(const V3d& point) { return sphereTexture((point - V3d(kPageCentreX, kPageCentreY, 2.0)) / 3.0); }

std::optional<SurfaceHit> hitSolid(const Profile& profile, const V3d& origin, const V3d& direction) {
  const auto hit = hitRevolved(profile, kPageCentreX, kPageCentreY, origin, direction);
  if (!hit) return std::nullopt;
  return SurfaceHit{hit->t, solidTexture(origin + direction * hit->t), hit->normal};
}

// Nearest hit over all parts. hitPart reports t in units of this direction, so the comparison
// holds.
std::optional<SurfaceHit> hitParts(const std::vector<SolidPart>& parts, const V3d& origin, const V3d& direction) {
  std::optional<PartHit> best;
  for (const SolidPart& part : parts)
    if (const auto hit = hitPart(part, origin, direction); hit && (!best || hit->t < best->t)) best = hit;
  if (!best) return std::nullopt;
  return SurfaceHit{best->t, solidTexture(origin + direction * best->t), best->normal};
}

std::optional<SurfaceHit> hitShape(const ObjectShape& shape, const V3d& origin, const V3d& direction) {
  switch (shape.kind) {
    case ObjectKind::None: return std::nullopt;
    case ObjectKind::Sphere: return hitSphere(shape.radius, origin, direction);
    case ObjectKind::Box: return hitBox(shape.boxSize, origin, direction);
    case ObjectKind::Vase: return hitSolid(vaseProfile(), origin, direction);
    case ObjectKind::Bowl: return hitSolid(bowlProfile(), origin, direction);
    case ObjectKind::Parts: return hitParts(shape.parts, origin, direction);
  }
  // Reached only after the switch.
  return std::nullopt;
}

}  // namespace

void validateShape(const ObjectShape& shape) {
  if (shape.kind == ObjectKind::Sphere && !positiveFinite(shape.radius))
    raiseError("synth: sphere radius %g is not positive", shape.radius);
  if (shape.kind == ObjectKind::Box &&
      !(positiveFinite(shape.boxSize.x) && positiveFinite(shape.boxSize.y) && positiveFinite(shape.boxSize.z)))
    raiseError("synth: box size %g x %g x %g is not positive", shape.boxSize.x, shape.boxSize.y, shape.boxSize.z);
  if (shape.kind == ObjectKind::Parts) {
    if (shape.parts.empty()) raiseError("synth: an object of parts has no part");
    for (const SolidPart& part : shape.parts) validatePart(part);
  }
  // The paint is checked for every kind, None included.
  validatePaint(shape.paint);
}

std::optional<SurfaceHit> intersectObject(const ObjectShape& shape, const V3d& origin, const V3d& direction) {
  auto hit = hitShape(shape, origin, direction);
  if (hit) {
    // The paint is applied at the hit point, with the geometric texture passed as the base colour.
    hit->colour = paintAt(shape.paint, origin + direction * hit->t, hit->colour);
    hit->gloss = shape.paint.gloss;
  }
  return hit;
}

std::vector<SolidPart> partsOf(const ObjectShape& shape) {
  const V3d foot(kPageCentreX, kPageCentreY, 0.0);
  switch (shape.kind) {
    case ObjectKind::None: return {};
    // The centre is one radius above the foot, matching hitSphere.
    case ObjectKind::Sphere: return {SolidPart{SolidKind::Sphere, foot + V3d(0, 0, shape.radius), V3d(0.0), shape.radius}};
    case ObjectKind::Box: {
      const V3d half(shape.boxSize.x / 2, shape.boxSize.y / 2, 0.0);
      return {SolidPart{SolidKind::Box, foot - half, foot + half + V3d(0, 0, shape.boxSize.z)}};
    }
    case ObjectKind::Vase:
    case ObjectKind::Bowl: {
      // The part's a is the foot, and its profile points to the one vaseProfile() or bowlProfile()
      // returns.
      SolidPart part{SolidKind::Revolved, foot, V3d(0.0)};
      part.profile = shape.kind == ObjectKind::Vase ? &vaseProfile() : &bowlProfile();
      return {part};
    }
    // Returns a copy of the shape's parts.
    case ObjectKind::Parts: return shape.parts;
  }
  return {};
}

}  // namespace synth

}  // namespace quorel
