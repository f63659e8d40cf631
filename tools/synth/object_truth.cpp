#include "tools/synth/object_truth.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quorel {

namespace synth {
namespace {

// A surface point this close to the page lies on it: no camera sees it.
constexpr double kOnPage = 1e-3;  // cells
// A part's surface point this deep in another part is not the object's surface.
constexpr double kWithinOther = 1e-9;  // cells

}  // namespace

double distanceToObject(const ObjectShape& shape, const V3d& point) {
  const std::vector<SolidPart> parts = partsOf(shape);
  if (parts.empty()) return std::numeric_limits<double>::infinity();
  // Outside every part the union's distance is the least of theirs; inside,
  // the deepest part's depth (exact where parts do not overlap there).
  double outside = std::numeric_limits<double>::infinity(), depth = 0.0;
  for (const SolidPart& part : parts) {
    const double d = signedDistance(part, point);
    outside = std::min(outside, d);
    depth = std::max(depth, -d);
  }
  return outside >= 0.0 ? outside : depth;
}

std::vector<V3d> objectSurfaceSamples(const ObjectShape& shape, double spacing) {
  const std::vector<SolidPart> parts = partsOf(shape);
  std::vector<V3d> out, own;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    own.clear();
    partSurfaceSamples(parts[i], spacing, own);
    for (const V3d& p : own) {
      if (p.z < kOnPage) continue;
      bool covered = false;
      for (std::size_t j = 0; j < parts.size() && !covered; ++j)
        covered = j != i && signedDistance(parts[j], p) < -kWithinOther;
      if (!covered) out.push_back(p);
    }
  }
  return out;
}

}  // namespace synth

}  // namespace quorel
