#pragma once
// Solids of revolution about a vertical axis through the page centre: a
// closed profile in the (r, z) half-plane (r the distance from the axis,
// board cells) turned about the axis. Counterclockwise with r to the right
// and z up, so the solid lies left of every edge; edges on the axis itself
// (r = 0 at both ends) bound nothing and are skipped.
//
// The vase has a wide body and a narrow neck under a flared rim; the bowl
// is open at the top, with a cavity that no silhouette reveals.

#include <Imath/ImathVec.h>

#include <optional>
#include <vector>

namespace quorel {

namespace synth {

using Imath::V2d;
using Imath::V3d;

// A profile and the cylinder about the axis that holds its solid.
struct Profile {
  explicit Profile(std::vector<V2d> corners);
  std::vector<V2d> points;
  double radius = 0, bottom = 0, top = 0;
};

// The profiles, in cells, standing on z = 0.
const Profile& vaseProfile();
const Profile& bowlProfile();

struct RevolvedHit {
  double t;    // ray parameter
  V3d normal;  // unit, outward
};

// The first hit (t > 0) of origin + t * direction with the solid of
// `profile` about the vertical axis through (axisX, axisY).
std::optional<RevolvedHit> hitRevolved(const Profile& profile, double axisX, double axisY, const V3d& origin,
                                       const V3d& direction);

// Distance from the point (r, z) of the half-plane to the profile's
// boundary: the distance of a 3-D point to the solid's surface.
double profileDistance(const Profile& profile, const V2d& point);

}  // namespace synth

}  // namespace quorel
