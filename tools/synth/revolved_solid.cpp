#include "tools/synth/revolved_solid.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <span>
#include <utility>

namespace quorel {

namespace synth {
namespace {

constexpr double kFlat = 1e-12;    // a profile edge this short in z is a flat ring
constexpr int kCurveSteps = 48;    // edges per smooth curve of a profile
constexpr double kNearHit = 1e-9;  // hits closer than this are the ray's own start

// Catmull-Rom through the control points (r, z), kCurveSteps edges per
// span, appended to `out` (the last control point included).
void appendCurve(std::span<const V2d> controls, std::vector<V2d>& out) {
  const auto at = [&](std::ptrdiff_t i) {
    return controls[static_cast<std::size_t>(std::clamp<std::ptrdiff_t>(i, 0, std::ssize(controls) - 1))];
  };
  for (std::ptrdiff_t i = 0; i + 1 < std::ssize(controls); ++i) {
    const V2d p0 = at(i - 1), p1 = at(i), p2 = at(i + 1), p3 = at(i + 2);
    for (int s = 0; s < kCurveSteps; ++s) {
      const double t = static_cast<double>(s) / kCurveSteps, t2 = t * t, t3 = t2 * t;
      out.push_back(0.5 * (2.0 * p1 + (p2 - p0) * t + (2.0 * p0 - 5.0 * p1 + 4.0 * p2 - p3) * t2 +
                           (3.0 * p1 - p0 - 3.0 * p2 + p3) * t3));
    }
  }
  out.push_back(controls.back());
}

std::vector<V2d> makeVase() {
  // Foot, wide body, narrow neck, flared rim; a solid with a flat top.
  static const V2d kOutline[] = {{1.1, 0.0}, {1.55, 0.4}, {1.85, 1.4}, {1.3, 2.4}, {0.55, 3.1},
                                 {0.42, 3.5}, {0.5, 3.9}, {0.85, 4.4}};
  std::vector<V2d> profile{{0.0, 0.0}};
  appendCurve(kOutline, profile);
  profile.push_back({0.0, 4.4});
  return profile;
}

std::vector<V2d> makeBowl() {
  // Outer wall from the foot up to the rim, a thin rim, the cavity down to
  // its floor on the axis.
  static const V2d kOuter[] = {{1.0, 0.0}, {1.6, 0.3}, {2.2, 0.9}, {2.6, 1.8}};
  static const V2d kInner[] = {{2.45, 1.8}, {2.05, 1.0}, {1.3, 0.5}, {0.0, 0.35}};
  std::vector<V2d> profile{{0.0, 0.0}};
  appendCurve(kOuter, profile);
  appendCurve(kInner, profile);
  return profile;
}

// The hits of the ray with the surface swept by the edge a -> b.
void edgeHits(const V2d& a, const V2d& b, const V3d& o, const V3d& d, std::array<double, 2>& t, int& count) {
  count = 0;
  const double dz = b.y - a.y;
  const double zLow = std::min(a.y, b.y), zHigh = std::max(a.y, b.y);
  if (std::fabs(dz) < kFlat) {  // a flat ring at z = a.y
    if (d.z == 0.0) return;
    const double hit = (a.y - o.z) / d.z;
    const double x = o.x + hit * d.x, y = o.y + hit * d.y, r = std::sqrt(x * x + y * y);
    if (r >= std::min(a.x, b.x) && r <= std::max(a.x, b.x)) t[count++] = hit;
    return;
  }
  // A cone: x^2 + y^2 = (k + m t)^2 with the radius k + m t at the ray's z.
  const double slope = (b.x - a.x) / dz;
  const double k = a.x + slope * (o.z - a.y), m = slope * d.z;
  const double qa = d.x * d.x + d.y * d.y - m * m;
  const double qb = 2.0 * (o.x * d.x + o.y * d.y - k * m);
  const double qc = o.x * o.x + o.y * o.y - k * k;
  std::array<double, 2> roots{};
  int n = 0;
  if (std::fabs(qa) < kFlat) {
    if (qb != 0.0) roots[n++] = -qc / qb;
  } else {
    const double disc = qb * qb - 4.0 * qa * qc;
    if (disc < 0.0) return;
    const double root = std::sqrt(disc);
    roots[n++] = (-qb - root) / (2.0 * qa);
    roots[n++] = (-qb + root) / (2.0 * qa);
  }
  for (int i = 0; i < n; ++i) {
    const double z = o.z + roots[i] * d.z;
    if (z >= zLow && z <= zHigh && k + m * roots[i] >= 0.0) t[count++] = roots[i];
  }
}

// The ray passes by the cylinder that holds the solid (most rays do).
bool missesBounds(const Profile& profile, const V3d& o, const V3d& d) {
  const double radius = profile.radius, top = profile.top, bottom = profile.bottom;
  // Where the ray runs within the slab bottom <= z <= top.
  double t0 = 0, t1 = std::numeric_limits<double>::infinity();
  if (d.z != 0.0) {
    const double a = (bottom - o.z) / d.z, b = (top - o.z) / d.z;
    t0 = std::max(t0, std::min(a, b));
    t1 = std::min(t1, std::max(a, b));
  } else if (o.z < bottom || o.z > top) {
    return true;
  }
  if (t0 > t1) return true;
  // Its least distance from the axis over that stretch.
  const double dd = d.x * d.x + d.y * d.y;
  const double closest = dd > 0 ? std::clamp(-(o.x * d.x + o.y * d.y) / dd, t0, t1) : t0;
  return std::hypot(o.x + closest * d.x, o.y + closest * d.y) > radius;
}

}  // namespace

Profile::Profile(std::vector<V2d> corners) : points(std::move(corners)) {
  top = -std::numeric_limits<double>::infinity();
  bottom = -top;
  for (const V2d& p : points) radius = std::max(radius, p.x), top = std::max(top, p.y), bottom = std::min(bottom, p.y);
}

const Profile& vaseProfile() {
  static const Profile profile(makeVase());
  return profile;
}

const Profile& bowlProfile() {
  static const Profile profile(makeBowl());
  return profile;
}

std::optional<RevolvedHit> hitRevolved(const Profile& shape, double axisX, double axisY, const V3d& origin,
                                       const V3d& direction) {
  const V3d o(origin.x - axisX, origin.y - axisY, origin.z);
  if (missesBounds(shape, o, direction)) return std::nullopt;
  const std::vector<V2d>& profile = shape.points;
  double best = std::numeric_limits<double>::infinity();
  V2d bestEdge(0, 0);
  for (std::size_t i = 0; i < profile.size(); ++i) {
    const V2d& a = profile[i];
    const V2d& b = profile[(i + 1) % profile.size()];
    if (a.x == 0.0 && b.x == 0.0) continue;
    std::array<double, 2> t{};
    int count = 0;
    edgeHits(a, b, o, direction, t, count);
    for (int h = 0; h < count; ++h)
      if (t[h] > kNearHit && t[h] < best) {
        best = t[h];
        bestEdge = b - a;
      }
  }
  if (!std::isfinite(best)) return std::nullopt;
  // The outward normal of the edge in (r, z), turned to the hit's azimuth.
  const V2d outward = V2d(bestEdge.y, -bestEdge.x).normalized();
  const V3d p = o + direction * best;
  const double r = std::hypot(p.x, p.y);
  const double cx = r > 0 ? p.x / r : 0.0, cy = r > 0 ? p.y / r : 0.0;
  return RevolvedHit{best, V3d(outward.x * cx, outward.x * cy, outward.y).normalized()};
}

double profileDistance(const Profile& shape, const V2d& point) {
  const std::vector<V2d>& profile = shape.points;
  double best = std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i < profile.size(); ++i) {
    const V2d& a = profile[i];
    const V2d& b = profile[(i + 1) % profile.size()];
    if (a.x == 0.0 && b.x == 0.0) continue;
    const V2d ab = b - a;
    const double along = std::clamp((point - a).dot(ab) / ab.dot(ab), 0.0, 1.0);
    best = std::min(best, (a + ab * along - point).length());
  }
  return best;
}

}  // namespace synth

}  // namespace quorel
