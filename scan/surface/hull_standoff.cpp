/*
 * Measures how far the hull's surface stands out as the median inward depth of edge points under
 * their nearest hull point. PointBuckets files the hull points in a hash of cubes of side reach.
 * StandOffDepths keeps one depth for each added edge point that has a hull point within reach, and
 * standOff takes the median once every point is in.
 */
#include "scan/surface/hull_standoff.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <unordered_map>

namespace quorel {

using V3 = Imath::V3d;

// Points filed by cubes of the reach's side, so that the nearest within the
// reach is in the point's own cube or a neighbour.
class StandOffDepths::PointBuckets {
 public:
  PointBuckets(const std::vector<SurfacePoint>& points, double reach) : points_(points), reach_(reach) {
    for (std::size_t i = 0; i < points.size(); ++i) buckets_[key(cellOf(points[i].at))].push_back(i);
  }

  // The nearest point within the reach; none: nullptr.
  const SurfacePoint* nearest(const V3& p) const {
    const std::array<int64_t, 3> c = cellOf(p);
    const SurfacePoint* best = nullptr;
    // Starting at reach admits only points within it, the bound itself included; on equal
    // distances the one found later wins.
    double bestDistance = reach_;
    for (int64_t dz = -1; dz <= 1; ++dz)
      for (int64_t dy = -1; dy <= 1; ++dy)
        for (int64_t dx = -1; dx <= 1; ++dx) {
          const auto found = buckets_.find(key({c[0] + dx, c[1] + dy, c[2] + dz}));
          if (found == buckets_.end()) continue;
          for (const std::size_t i : found->second) {
            const double distance = (points_[i].at - p).length();
            if (distance <= bestDistance) bestDistance = distance, best = &points_[i];
          }
        }
    return best;
  }

 private:
  std::array<int64_t, 3> cellOf(const V3& p) const {
    return {static_cast<int64_t>(std::floor(p.x / reach_)), static_cast<int64_t>(std::floor(p.y / reach_)),
            static_cast<int64_t>(std::floor(p.z / reach_))};
  }
  // The cube's coordinates, 21 bits each: far more cubes than a hull has.
  static int64_t key(const std::array<int64_t, 3>& c) {
    constexpr int64_t kMask = (int64_t{1} << 21) - 1;
    // Negative cube coordinates keep their low 21 bits; cubes that share a key only add
    // candidates, which the distance test turns away.
    return (c[0] & kMask) | ((c[1] & kMask) << 21) | ((c[2] & kMask) << 42);
  }

  const std::vector<SurfacePoint>& points_;
  double reach_;
  std::unordered_map<int64_t, std::vector<std::size_t>> buckets_;
};

double hullStandOff(const std::vector<SurfacePoint>& hull, const std::vector<V3>& edge, double reach) {
  StandOffDepths depths(hull, reach);
  for (const V3& p : edge) depths.add(p);
  return depths.standOff();
}

StandOffDepths::StandOffDepths(const std::vector<SurfacePoint>& hull, double reach) {
  // With no buckets, add records nothing, so standOff answers 0.
  if (reach > 0 && !hull.empty()) buckets_ = std::make_unique<PointBuckets>(hull, reach);
}

StandOffDepths::~StandOffDepths() = default;

void StandOffDepths::add(const V3& edge) {
  if (!buckets_) return;
  // Positive when the edge point lies inward of the hull's surface, negative when it lies outside.
  if (const SurfacePoint* near = buckets_->nearest(edge)) depths_.push_back((edge - near->at).dot(near->inward));
}

double StandOffDepths::standOff() {
  if (depths_.size() < kLeastDepthSamples) return 0;
  // The element at size / 2: for 100 depths, the 51st smallest. nth_element reorders depths_, and
  // the median does not depend on that order.
  const auto middle = depths_.begin() + static_cast<std::ptrdiff_t>(depths_.size() / 2);
  std::nth_element(depths_.begin(), middle, depths_.end());
  return std::max(0.0, *middle);
}

}  // namespace quorel
