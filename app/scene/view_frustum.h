#pragma once
// The perspective frustum of the 3-D view: with a = width / height, left
// -10a, right 10a, bottom -10, top 10 at the near plane 50, far plane 50000
// (view units).

namespace quorel {

inline constexpr double kFrustumHalfHeight = 10.0;
inline constexpr double kFrustumNear = 50.0;
inline constexpr double kFrustumFar = 50000.0;

// Half the height the view shows at `distance` from the eye, view units.
constexpr double visibleHalfHeight(double distance) { return distance * kFrustumHalfHeight / kFrustumNear; }

}  // namespace quorel
