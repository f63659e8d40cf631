#include "detect/plane_geometry.h"

#include <cmath>

namespace quorel {

namespace {
// z of the cross product of two plane vectors.
double crossZ(double ax, double ay, double bx, double by) { return ax * by - ay * bx; }
}  // namespace

std::optional<Imath::V2d> lineIntersect2d(const Imath::V3d& p1, const Imath::V3d& p2, const Imath::V3d& p3,
                                          const Imath::V3d& p4) {
  const Imath::V3d a = p2 - p1, b = p4 - p3, w = p3 - p1;
  // p1 + t a = p3 + u b: crossing both sides with b gives t, with a gives u.
  const double denominator = crossZ(a.x, a.y, b.x, b.y);
  if (denominator == 0) return std::nullopt;
  const Imath::V2d tu(crossZ(w.x, w.y, b.x, b.y) / denominator, crossZ(w.x, w.y, a.x, a.y) / denominator);
  if (!std::isfinite(tu.x) || !std::isfinite(tu.y)) return std::nullopt;
  return tu;
}

}  // namespace quorel
