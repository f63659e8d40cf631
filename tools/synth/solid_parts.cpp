/*
 * Ray hits, signed distances and surface samples for each kind of solid part. Each public entry
 * point switches on the part's kind and hands off to a geometry routine in the unnamed namespace.
 * hitPart normalises the direction, lets the routines work with unit length, and scales the hit
 * distance back to the caller's vector. Spheres, boxes, capped cylinders and capsules are solved
 * in closed form, tori are sphere-traced inside their bounding sphere, and revolved solids go to
 * hitRevolved and profileDistance. validatePart raises on part sizes that are not positive and
 * finite.
 */
#include "tools/synth/solid_parts.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "quorel/error.h"
#include "quorel/numbers.h"

namespace quorel {

namespace synth {
namespace {

constexpr int kTorusMarchSteps = 4096;     // sphere-tracing steps at most (the bound's diameter over the least step)
constexpr double kTorusHitDistance = 1e-7;  // cells: the march has met the surface
constexpr double kLeastTorusStep = 2e-3;    // cells: a chord shorter than this through the tube is missed
// 2e-3 / 2^40 is about 1.8e-15 cells.
constexpr int kTorusHalvings = 40;          // the hit found to 2e-3 / 2^40 cells

// NaN fails the first test and infinity fails the second.
bool positiveFinite(double v) { return v > 0.0 && std::isfinite(v); }

// Two unit vectors that make a right-handed frame with the unit `n`.
void frameAround(const V3d& n, V3d& u, V3d& v) {
  // n is crossed with x, or with y when n lies close to x, so the cross product stays long enough
  // to normalise. Example: n = (1,0,0) uses y, giving u = (0,0,-1) and v = n × u = (0,1,0), and u
  // × v = n.
  u = (std::fabs(n.x) < 0.9 ? V3d(1, 0, 0) : V3d(0, 1, 0)).cross(n).normalized();
  v = n.cross(u);
}

// The quadratic's leading coefficient is 1 because d is unit length (hitPart normalises it). The
// nearer root is tried first, and the farther root is used when the nearer one is not ahead of the
// origin. Example: centre 0, radius 1, o = (0,0,-3), d = (0,0,1) gives halfB = -3, c = 8, disc =
// 1, t = 2.
std::optional<PartHit> hitSphere(const V3d& centre, double radius, const V3d& o, const V3d& d) {
  const V3d oc = o - centre;
  const double halfB = oc.dot(d), c = oc.dot(oc) - radius * radius, disc = halfB * halfB - c;
  if (disc < 0.0) return std::nullopt;
  double t = -halfB - std::sqrt(disc);
  if (!(t > 0.0)) t = -halfB + std::sqrt(disc);
  if (!(t > 0.0)) return std::nullopt;
  return PartHit{t, (o + d * t - centre) / radius};
}

// Slab method: entry is the latest per-axis entry and exit is the earliest per-axis exit. The axis
// that sets the entry gives the normal: -1 through its low face, +1 when t0 and t1 swap because
// the ray moves towards lower values.
std::optional<PartHit> hitBox(const V3d& lo, const V3d& hi, const V3d& o, const V3d& d) {
  double tNear = -std::numeric_limits<double>::infinity(), tFar = std::numeric_limits<double>::infinity();
  V3d normal(0.0);
  for (int axis = 0; axis < 3; ++axis) {
    // A ray parallel to an axis's two planes is either between them for every t or never.
    if (d[axis] == 0.0) {
      if (o[axis] < lo[axis] || o[axis] > hi[axis]) return std::nullopt;
      continue;
    }
    double t0 = (lo[axis] - o[axis]) / d[axis], t1 = (hi[axis] - o[axis]) / d[axis];
    double sign = -1.0;
    if (t0 > t1) std::swap(t0, t1), sign = 1.0;
    if (t0 > tNear) tNear = t0, normal = V3d(0.0), normal[axis] = sign;
    tFar = std::min(tFar, t1);
  }
  // Requiring tNear > 0 drops entries behind the origin, so only hits from outside are reported. A
  // zero direction leaves tNear at -infinity and also misses.
  if (tNear > tFar || !(tNear > 0.0)) return std::nullopt;
  return PartHit{tNear, normal};
}

// A capped cylinder from a to b; the ray starts outside it.
std::optional<PartHit> hitCylinder(const V3d& a, const V3d& b, double radius, const V3d& o, const V3d& d) {
  // Everything is scaled by baba = |b - a|^2 to avoid normalising the axis. k2 t^2 + 2 k1 t + k0 =
  // 0 is the infinite cylinder. y = (oc + t d)·ba is the hit's place along the axis times |ba|, so
  // 0 < y < baba lies between the caps.
  const V3d ba = b - a, oc = o - a;
  const double baba = ba.dot(ba), bard = ba.dot(d), baoc = ba.dot(oc);
  const double k2 = baba - bard * bard, k1 = baba * oc.dot(d) - baoc * bard;
  const double k0 = baba * oc.dot(oc) - baoc * baoc - radius * radius * baba;
  double h = k1 * k1 - k2 * k0;
  // h < 0 means the ray misses the infinite cylinder.
  if (h < 0.0 || k2 <= 0.0) return std::nullopt;
  h = std::sqrt(h);
  double t = (-k1 - h) / k2;
  const double y = baoc + t * bard;
  // Side hit: the normal is the hit's offset from its foot on the axis, which is unit length
  // because that offset is the radius.
  if (y > 0.0 && y < baba && t > 0.0) return PartHit{t, (oc + d * t - ba * (y / baba)) / radius};
  if (bard == 0.0) return std::nullopt;
  // Otherwise the cap on the side where the side root fell: y < 0 means below a, so the a cap,
  // else the b cap. The |k1 + k2 t| < h test accepts the cap hit only within the radius.
  t = ((y < 0.0 ? 0.0 : baba) - baoc) / bard;
  if (t > 0.0 && std::fabs(k1 + k2 * t) < h) return PartHit{t, ba.normalized() * (y < 0.0 ? -1.0 : 1.0)};
  return std::nullopt;
}

V3d nearestOnSegment(const V3d& p, const V3d& a, const V3d& b) {
  const V3d ba = b - a;
  // The parameter is clamped to [0, 1], so points beyond either end map to that end.
  return a + ba * std::clamp((p - a).dot(ba) / ba.dot(ba), 0.0, 1.0);
}

// Capsule as the union of its side cylinder and both end spheres, keeping the nearest hit.
std::optional<PartHit> hitCapsule(const V3d& a, const V3d& b, double radius, const V3d& o, const V3d& d) {
  std::optional<PartHit> best = hitCylinder(a, b, radius, o, d);
  for (const V3d& end : {a, b})
    if (const auto h = hitSphere(end, radius, o, d); h && (!best || h->t < best->t)) best = h;
  // The normal is recomputed from the nearest point on the axis segment, which fits the side and
  // the rounded ends alike.
  if (best) best->normal = (o + d * best->t - nearestOnSegment(o + d * best->t, a, b)).normalized();
  return best;
}

// Torus coordinates: the point relative to the centre in the frame (u, v, axis).
V3d torusLocal(const SolidPart& part, const V3d& p) {
  V3d u, v;
  frameAround(part.axis, u, v);
  const V3d q = p - part.a;
  return V3d(q.dot(u), q.dot(v), q.dot(part.axis));
}

double torusDistance(const SolidPart& part, const V3d& p) {
  const V3d q = torusLocal(part, p);
  // Exact torus distance: the distance from the ring circle in the plane, combined with height,
  // minus the tube. Example: radius 3, tube 1, point (5,0,0) gives hypot(2, 0) - 1 = 1.
  return std::hypot(std::hypot(q.x, q.y) - part.radius, q.z) - part.tube;
}

std::optional<PartHit> hitTorus(const SolidPart& part, const V3d& o, const V3d& d) {
  // Marching starts at the first positive hit with the bounding sphere of radius radius + tube. A
  // ray missing that sphere cannot meet the torus.
  const auto bound = hitSphere(part.a, part.radius + part.tube, o, d);
  if (!bound) return std::nullopt;
  const double reach = part.radius + part.tube;
  // inside stays -1 for no hit, because every accepted hit has t > 0.
  double t = bound->t, inside = -1;
  for (int step = 0; step < kTorusMarchSteps; ++step) {
    const double dist = torusDistance(part, o + d * t);
    if (dist < kTorusHitDistance) {
      inside = t;
      break;
    }
    // A ray grazing the tube creeps along it: past it in steps of at least
    // kLeastTorusStep, and back by halves once a step lands inside.
    const double next = t + std::max(dist, kLeastTorusStep);
    // A least-size step can exceed dist and cross into the tube. A negative distance there starts
    // a bisection between the last outside t and next.
    if (torusDistance(part, o + d * next) < 0) {
      double lo = t, hi = next;
      for (int half = 0; half < kTorusHalvings; ++half) {
        const double mid = (lo + hi) / 2;
        (torusDistance(part, o + d * mid) < 0 ? hi : lo) = mid;
      }
      // hi is kept on the inside end, so the reported hit lies just past the surface.
      inside = hi;
      break;
    }
    t = next;
    const V3d q = o + d * t - part.a;
    // Stop once the ray has left the bound and moves away from the centre; from there it cannot
    // come back to the torus.
    if (q.length() > reach && q.dot(d) > 0) break;
  }
  if (inside < 0) return std::nullopt;
  const V3d p = o + d * inside, q = p - part.a;
  const V3d inPlane = q - part.axis * q.dot(part.axis);
  // The normal points from the nearest point of the ring circle (the in-plane direction scaled to
  // radius) to the hit.
  return PartHit{inside, (p - (part.a + inPlane.normalized() * part.radius)).normalized()};
}

// The point (r, z) lies within the closed profile polygon.
bool insideProfile(const Profile& profile, double r, double z) {
  bool inside = false;
  const std::vector<V2d>& p = profile.points;
  // Even-odd crossing test, with profile points as (r, z): each edge that straddles height z and
  // crosses it to the right of r toggles the result. j starts at the last point, so the polygon is
  // closed.
  for (std::size_t i = 0, j = p.size() - 1; i < p.size(); j = i++)
    if ((p[i].y > z) != (p[j].y > z) && r < (p[j].x - p[i].x) * (z - p[i].y) / (p[j].y - p[i].y) + p[i].x)
      inside = !inside;
  return inside;
}

// Fibonacci spiral over a sphere; `keep` filters the points.
template <typename Keep>
void sphereSamples(const V3d& centre, double radius, double spacing, std::vector<V3d>& out, Keep keep) {
  // About one point per spacing² of area. Example: radius 1, spacing 0.5 gives int(4π / 0.25) = 50
  // points.
  const int count = std::max(1, static_cast<int>(4 * kPi * radius * radius / (spacing * spacing)));
  // The golden angle in radians, about 2.4.
  const double golden = kPi * (3.0 - std::sqrt(5.0));
  for (int i = 0; i < count; ++i) {
    // z steps evenly through (-1, 1); a sphere's area is uniform in z, so each point gets an equal
    // share.
    const double z = 1.0 - 2.0 * (i + 0.5) / count, ring = std::sqrt(1.0 - z * z);
    const V3d p = centre + V3d(ring * std::cos(golden * i), ring * std::sin(golden * i), z) * radius;
    if (keep(p)) out.push_back(p);
  }
}

// Rounds to the nearest count, at least 1. Example: length 1.2, spacing 0.5 gives int(2.9) = 2.
int stepsOver(double length, double spacing) { return std::max(1, static_cast<int>(length / spacing + 0.5)); }

// A grid over the face spanned by `u` and `v` from `corner`.
void faceSamples(const V3d& corner, const V3d& u, const V3d& v, double spacing, std::vector<V3d>& out) {
  const int nu = stepsOver(u.length(), spacing), nv = stepsOver(v.length(), spacing);
  for (int i = 0; i < nu; ++i)
    for (int j = 0; j < nv; ++j) out.push_back(corner + u * ((i + 0.5) / nu) + v * ((j + 0.5) / nv));
}

// Rings of radius rho about `centre` in the plane of (u, v), staggered.
void ringSamples(const V3d& centre, const V3d& u, const V3d& v, double rho, double spacing, int stagger,
                 std::vector<V3d>& out) {
  const int around = stepsOver(2 * kPi * rho, spacing);
  for (int k = 0; k < around; ++k) {
    // Odd rings shift by half a step, so neighbouring rings do not line up.
    const double angle = 2 * kPi * (k + 0.5 * (stagger % 2)) / around;
    out.push_back(centre + (u * std::cos(angle) + v * std::sin(angle)) * rho);
  }
}

void cylinderSamples(const SolidPart& part, double spacing, bool caps, std::vector<V3d>& out) {
  const V3d axis = part.b - part.a;
  V3d u, v;
  frameAround(axis.normalized(), u, v);
  const int along = stepsOver(axis.length(), spacing);
  // Rings sit at mid-heights along the axis; the caps are filled below with concentric rings at
  // radii (s + 0.5) / rings of the radius.
  for (int s = 0; s < along; ++s) ringSamples(part.a + axis * ((s + 0.5) / along), u, v, part.radius, spacing, s, out);
  if (!caps) return;
  const int rings = stepsOver(part.radius, spacing);
  for (const V3d& end : {part.a, part.b})
    for (int s = 0; s < rings; ++s) ringSamples(end, u, v, part.radius * (s + 0.5) / rings, spacing, s, out);
}

void torusSamples(const SolidPart& part, double spacing, std::vector<V3d>& out) {
  V3d u, v;
  frameAround(part.axis, u, v);
  const int tubeSteps = stepsOver(2 * kPi * part.tube, spacing);
  for (int s = 0; s < tubeSteps; ++s) {
    const double angle = 2 * kPi * (s + 0.5) / tubeSteps;
    // The tube angle sets each ring's radius and height. Rings on the outer side are longer and
    // get more points than the inner ones.
    const double rho = part.radius + part.tube * std::cos(angle);
    ringSamples(part.a + part.axis * (part.tube * std::sin(angle)), u, v, rho, spacing, s, out);
  }
}

// Rings along every profile edge that is not on the axis.
void revolvedSamples(const SolidPart& part, double spacing, std::vector<V3d>& out) {
  const std::vector<V2d>& profile = part.profile->points;
  // The foot's z is zeroed, so profile y becomes absolute height.
  const V3d foot(part.a.x, part.a.y, 0.0);
  for (std::size_t i = 0; i < profile.size(); ++i) {
    const V2d& a = profile[i];
    const V2d& b = profile[(i + 1) % profile.size()];
    // An edge with both ends on the axis (r = 0) sweeps no surface.
    if (a.x == 0.0 && b.x == 0.0) continue;
    const int along = stepsOver((b - a).length(), spacing);
    for (int s = 0; s < along; ++s) {
      const V2d p = a + (b - a) * ((s + 0.5) / along);
      ringSamples(foot + V3d(0, 0, p.y), V3d(1, 0, 0), V3d(0, 1, 0), p.x, spacing, s, out);
    }
  }
}

}  // namespace

std::optional<PartHit> hitPart(const SolidPart& part, const V3d& origin, const V3d& direction) {
  const double length = direction.length();
  const V3d d = direction / length;
  std::optional<PartHit> hit;
  switch (part.kind) {
    case SolidKind::Sphere: hit = hitSphere(part.a, part.radius, origin, d); break;
    case SolidKind::Box: hit = hitBox(part.a, part.b, origin, d); break;
    case SolidKind::Cylinder: hit = hitCylinder(part.a, part.b, part.radius, origin, d); break;
    case SolidKind::Capsule: hit = hitCapsule(part.a, part.b, part.radius, origin, d); break;
    case SolidKind::Torus: hit = hitTorus(part, origin, d); break;
    case SolidKind::Revolved:
      // hitRevolved's result is copied field by field into a PartHit.
      if (const auto h = hitRevolved(*part.profile, part.a.x, part.a.y, origin, d)) hit = PartHit{h->t, h->normal};
      break;
  }
  // The routines measure along the unit direction. Dividing by the length gives the parameter of
  // the caller's direction: a hit 4 cells away along a direction of length 2 gives t = 2.
  if (hit) hit->t /= length;
  return hit;
}

double signedDistance(const SolidPart& part, const V3d& p) {
  switch (part.kind) {
    case SolidKind::Sphere: return (p - part.a).length() - part.radius;
    case SolidKind::Box: {
      const V3d half = (part.b - part.a) / 2.0, q0 = p - (part.a + part.b) / 2.0;
      const V3d q(std::fabs(q0.x) - half.x, std::fabs(q0.y) - half.y, std::fabs(q0.z) - half.z);
      const V3d outside(std::max(q.x, 0.0), std::max(q.y, 0.0), std::max(q.z, 0.0));
      // Outside, the length of the per-axis excess; inside, the largest (least negative) excess.
      return outside.length() + std::min(std::max({q.x, q.y, q.z}), 0.0);
    }
    case SolidKind::Cylinder: {
      const V3d ba = part.b - part.a, pa = p - part.a;
      const double baba = ba.dot(ba), paba = pa.dot(ba);
      // x is the radial excess times baba and y the axial excess times |ba|. x2 and y2 are both
      // squared distances times baba², so the result divides back by baba. Inside, it is the
      // nearer of side and cap; outside, the Euclidean sum of both excesses.
      const double x = (pa * baba - ba * paba).length() - part.radius * baba;
      const double y = std::fabs(paba - baba * 0.5) - baba * 0.5;
      const double x2 = x * x, y2 = y * y * baba;
      const double d = std::max(x, y) < 0.0 ? -std::min(x2, y2) : (x > 0.0 ? x2 : 0.0) + (y > 0.0 ? y2 : 0.0);
      return std::copysign(std::sqrt(std::fabs(d)), d) / baba;
    }
    case SolidKind::Capsule: return (p - nearestOnSegment(p, part.a, part.b)).length() - part.radius;
    case SolidKind::Torus: return torusDistance(part, p);
    case SolidKind::Revolved: {
      const double r = std::hypot(p.x - part.a.x, p.y - part.a.y);
      const double d = profileDistance(*part.profile, V2d(r, p.z));
      // The sign comes from the profile polygon test on (r, z).
      return insideProfile(*part.profile, r, p.z) ? -d : d;
    }
  }
  // Reached only after the switch; infinity leaves the union minimum unchanged.
  return std::numeric_limits<double>::infinity();
}

double signedDistance(const std::vector<SolidPart>& parts, const V3d& p) {
  double d = std::numeric_limits<double>::infinity();
  // An empty list gives infinity.
  for (const SolidPart& part : parts) d = std::min(d, signedDistance(part, p));
  return d;
}

void partSurfaceSamples(const SolidPart& part, double spacing, std::vector<V3d>& out) {
  switch (part.kind) {
    case SolidKind::Sphere: sphereSamples(part.a, part.radius, spacing, out, [](const V3d&) { return true; }); break;
    case SolidKind::Box: {
      // Six faces, each a pair of edge vectors from a or from the corner opposite along the third
      // axis.
      const V3d size = part.b - part.a, x(size.x, 0, 0), y(0, size.y, 0), z(0, 0, size.z);
      faceSamples(part.a, x, y, spacing, out);
      faceSamples(part.a + z, x, y, spacing, out);
      faceSamples(part.a, x, z, spacing, out);
      faceSamples(part.a + y, x, z, spacing, out);
      faceSamples(part.a, y, z, spacing, out);
      faceSamples(part.a + x, y, z, spacing, out);
      break;
    }
    case SolidKind::Cylinder: cylinderSamples(part, spacing, true, out); break;
    case SolidKind::Capsule: {
      cylinderSamples(part, spacing, false, out);
      const V3d ba = part.b - part.a;
      // Each hemisphere keeps only points beyond the plane through its end, perpendicular to the
      // axis; the cylinder side covers the stretch between.
      sphereSamples(part.a, part.radius, spacing, out, [&](const V3d& p) { return (p - part.a).dot(ba) < 0; });
      sphereSamples(part.b, part.radius, spacing, out, [&](const V3d& p) { return (p - part.b).dot(ba) > 0; });
      break;
    }
    case SolidKind::Torus: torusSamples(part, spacing, out); break;
    case SolidKind::Revolved: revolvedSamples(part, spacing, out); break;
  }
}

void validatePart(const SolidPart& part) {
  bool valid = true;
  switch (part.kind) {
    case SolidKind::Sphere: valid = positiveFinite(part.radius); break;
    case SolidKind::Box:
      valid = positiveFinite(part.b.x - part.a.x) && positiveFinite(part.b.y - part.a.y) &&
              positiveFinite(part.b.z - part.a.z);
      break;
    case SolidKind::Cylinder:
    case SolidKind::Capsule: valid = positiveFinite(part.radius) && positiveFinite((part.b - part.a).length()); break;
    case SolidKind::Torus:
      // Torus: radius must exceed tube, and axis must be unit length within 1e-9 because
      // frameAround and the torus routines treat it as unit.
      valid = positiveFinite(part.tube) && positiveFinite(part.radius - part.tube) &&
              std::fabs(part.axis.length() - 1.0) < 1e-9;
      break;
    // Revolved checks only that a profile is set.
    case SolidKind::Revolved: valid = part.profile != nullptr; break;
  }
  if (!valid) raiseError("synth: a part of the object has a size that is not positive");
}

}  // namespace synth

}  // namespace quorel
