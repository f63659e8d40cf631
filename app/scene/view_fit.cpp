#include "app/scene/view_fit.h"

#include <Imath/ImathMatrix.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include "app/scene/view_frustum.h"
#include "app/scene/view_transform.h"
#include "mesh/mesh_tree.h"
#include "quorel/numbers.h"

namespace quorel {

namespace {
// A fitted model stays inside this share of the view's width, and its
// nearest point this share of the way from the centre to the near plane.
constexpr float kFitWidthShare = 0.9f;
constexpr float kFitDepthShare = 0.8f;

bool positiveFinite(float v) { return std::isfinite(v) && v > 0.0f; }

// The largest |x|, |y| and |z| of the model's vertices about `centre` in
// view axes.
Imath::V3f viewExtent(const pnt& model, const Imath::V3f& centre, const Imath::M44f& turn) {
  Imath::V3f extent(0.0f);
  std::set<const cArray*> seen;  // pieces of a split share their vertices
  forEachMesh(model, [&](const pnt&, const cArray* vertices) {
    if (vertices == nullptr || !seen.insert(vertices).second) return;
    const float* v = vertices->as<float>();
    const int64_t count = vertices->count() / 3;
    for (int64_t i = 0; i < count; ++i) {
      const Imath::V3f p(v[3 * i], v[3 * i + 1], v[3 * i + 2]);
      if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) continue;
      Imath::V3f q;
      turn.multDirMatrix(p - centre, q);
      for (int a = 0; a < 3; ++a) extent[a] = std::max(extent[a], std::abs(q[a]));
    }
  });
  return extent;
}
}  // namespace

float fitZoom(const pnt& model, const FitView& view) {
  if (!positiveFinite(view.distance) || !positiveFinite(view.aspect) || !positiveFinite(view.viewScale)) return 1.0f;
  // The rotation as the scene applies it (glRotatef of the same angle and
  // axis); Imath's matrices take row vectors, so the matrix is the same.
  const AngleAxis rotation = rotationAngleAxis(view.rotation);
  Imath::M44f turn;
  if (rotation.degrees != 0.0f) turn.setAxisAngle(rotation.axis, rotation.degrees * kPiF / 180.0f);
  const Imath::V3f extent = viewExtent(model, view.centre, turn);

  const float halfHeight = static_cast<float>(visibleHalfHeight(view.distance));
  const float nearGap = view.distance - static_cast<float>(kFrustumNear);
  float scale = std::numeric_limits<float>::infinity();  // view scale times zoom
  if (extent.y > 0.0f) scale = std::min(scale, kFitHeightShare * halfHeight / extent.y);
  if (extent.x > 0.0f) scale = std::min(scale, kFitWidthShare * halfHeight * view.aspect / extent.x);
  if (extent.z > 0.0f && nearGap > 0.0f) scale = std::min(scale, kFitDepthShare * nearGap / extent.z);
  if (!std::isfinite(scale)) return 1.0f;
  return std::clamp(scale / view.viewScale, kLeastZoom, kMostZoom);
}

}  // namespace quorel
