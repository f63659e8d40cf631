#include "tools/synth/object_truth.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "quorel/numbers.h"
#include "tools/synth/printed_page.h"
#include "tools/synth/revolved_solid.h"

namespace quorel {

namespace synth {
namespace {

const V3d kAxisFoot(kPageCentreX, kPageCentreY, 0.0);

const Profile& profileOf(ObjectKind kind) { return kind == ObjectKind::Vase ? vaseProfile() : bowlProfile(); }

double boxDistance(const V3d& size, const V3d& point) {
  const V3d half = size / 2.0;
  const V3d p = point - kAxisFoot - V3d(0, 0, half.z);
  const V3d q(std::fabs(p.x) - half.x, std::fabs(p.y) - half.y, std::fabs(p.z) - half.z);
  const V3d outside(std::max(q.x, 0.0), std::max(q.y, 0.0), std::max(q.z, 0.0));
  return outside.length() + std::min(std::max({q.x, q.y, q.z}), 0.0) * -1.0;
}

// Even points over the sphere: a Fibonacci spiral.
void sphereSamples(double radius, double spacing, std::vector<V3d>& out) {
  const int count = std::max(1, static_cast<int>(4 * kPi * radius * radius / (spacing * spacing)));
  const double golden = kPi * (3.0 - std::sqrt(5.0));
  const V3d centre = kAxisFoot + V3d(0, 0, radius);
  for (int i = 0; i < count; ++i) {
    const double z = 1.0 - 2.0 * (i + 0.5) / count, ring = std::sqrt(1.0 - z * z);
    out.push_back(centre + V3d(ring * std::cos(golden * i), ring * std::sin(golden * i), z) * radius);
  }
}

// A grid over the face spanned by `u` and `v` from `corner`.
void faceSamples(const V3d& corner, const V3d& u, const V3d& v, double spacing, std::vector<V3d>& out) {
  const int nu = std::max(1, static_cast<int>(u.length() / spacing)), nv = std::max(1, static_cast<int>(v.length() / spacing));
  for (int i = 0; i < nu; ++i)
    for (int j = 0; j < nv; ++j) out.push_back(corner + u * ((i + 0.5) / nu) + v * ((j + 0.5) / nv));
}

void boxSamples(const V3d& size, double spacing, std::vector<V3d>& out) {
  const V3d lo = kAxisFoot - V3d(size.x / 2, size.y / 2, 0.0);
  const V3d x(size.x, 0, 0), y(0, size.y, 0), z(0, 0, size.z);
  faceSamples(lo + z, x, y, spacing, out);  // the top
  faceSamples(lo, x, z, spacing, out);
  faceSamples(lo + y, x, z, spacing, out);
  faceSamples(lo, y, z, spacing, out);
  faceSamples(lo + x, y, z, spacing, out);
}

// Rings along every profile edge except those on the axis or on the page.
void revolvedSamples(const Profile& shape, double spacing, std::vector<V3d>& out) {
  const std::vector<V2d>& profile = shape.points;
  for (std::size_t i = 0; i < profile.size(); ++i) {
    const V2d& a = profile[i];
    const V2d& b = profile[(i + 1) % profile.size()];
    if ((a.x == 0.0 && b.x == 0.0) || (a.y == 0.0 && b.y == 0.0)) continue;
    const int along = std::max(1, static_cast<int>((b - a).length() / spacing + 0.5));
    for (int s = 0; s < along; ++s) {
      const V2d p = a + (b - a) * ((s + 0.5) / along);
      const int around = std::max(1, static_cast<int>(2 * kPi * p.x / spacing + 0.5));
      for (int k = 0; k < around; ++k) {
        const double angle = 2 * kPi * (k + 0.5 * (s % 2)) / around;
        out.push_back(kAxisFoot + V3d(p.x * std::cos(angle), p.x * std::sin(angle), p.y));
      }
    }
  }
}

}  // namespace

double distanceToObject(const ObjectShape& shape, const V3d& point) {
  switch (shape.kind) {
    case ObjectKind::None: return std::numeric_limits<double>::infinity();
    case ObjectKind::Sphere: return std::fabs((point - kAxisFoot - V3d(0, 0, shape.radius)).length() - shape.radius);
    case ObjectKind::Box: return boxDistance(shape.boxSize, point);
    case ObjectKind::Vase:
    case ObjectKind::Bowl: {
      const V3d p = point - kAxisFoot;
      return profileDistance(profileOf(shape.kind), V2d(std::hypot(p.x, p.y), p.z));
    }
  }
  return std::numeric_limits<double>::infinity();
}

std::vector<V3d> objectSurfaceSamples(const ObjectShape& shape, double spacing) {
  std::vector<V3d> out;
  switch (shape.kind) {
    case ObjectKind::None: break;
    case ObjectKind::Sphere: sphereSamples(shape.radius, spacing, out); break;
    case ObjectKind::Box: boxSamples(shape.boxSize, spacing, out); break;
    case ObjectKind::Vase:
    case ObjectKind::Bowl: revolvedSamples(profileOf(shape.kind), spacing, out); break;
  }
  return out;
}

}  // namespace synth

}  // namespace quorel
