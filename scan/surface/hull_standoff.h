#pragma once
// How far the hull's surface stands out of the object. The hull errs on the
// solid side: a voxel stays solid wherever a mask was unsure (the object's
// outline, a square's border), so its surface lies out of the object by
// about a voxel. Where the edge surface runs under the hull's surface the
// distance between the two shows by how much, and the hull's fill moves in
// by it.

#include <Imath/ImathVec.h>

#include <cstddef>
#include <memory>
#include <vector>

namespace quorel {

struct SurfacePoint {
  Imath::V3d at;
  Imath::V3d inward;  // unit
};

// Edge points under the hull's surface that a stand-off needs: a patch of
// edge surface too small to speak for the whole says nothing.
inline constexpr std::size_t kLeastDepthSamples = 100;

// Of the `edge` points with a `hull` point within `reach`, the median depth
// under the nearest such point: (edge - hull) . inward. 0 when fewer than
// kLeastDepthSamples edge points are that near, or when the edge surface lies out of the hull's (the hull
// holds the object, so its surface never moves out).
double hullStandOff(const std::vector<SurfacePoint>& hull, const std::vector<Imath::V3d>& edge, double reach);

// hullStandOff an edge point at a time, so that a pass in pieces can take
// the edge points in parts: the same stand-off for the same points in the
// same order.
class StandOffDepths {
 public:
  // `hull` must outlive this.
  StandOffDepths(const std::vector<SurfacePoint>& hull, double reach);
  ~StandOffDepths();
  StandOffDepths(const StandOffDepths&) = delete;
  StandOffDepths& operator=(const StandOffDepths&) = delete;

  void add(const Imath::V3d& edge);
  double standOff();

 private:
  class PointBuckets;
  std::unique_ptr<PointBuckets> buckets_;  // none when nothing can be near
  std::vector<double> depths_;
};

}  // namespace quorel
