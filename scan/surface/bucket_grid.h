#pragma once
// The Mesher's point store: bright voxels collected from the slices, kept in
// cubic cells of 8 x 8 x 8 voxels so that every neighbourhood search looks at
// 27 cells only, and the four filters that thin them to surface points.
//
// Coordinates are voxel indices: x the column, y the row of a slice, z the
// slice index in the stream. A grid of n cells per axis covers 8n voxels per
// axis; cell (cx, cy, cz) is cells()[cx + (cy + cz * n) * n].

#include <cstdint>
#include <vector>

namespace quorel {

struct VoxelPoint {
  int32_t x = 0;
  int32_t y = 0;
  int32_t z = 0;
  float value = 0.0f;  // sample - 32768
};

class BucketGrid {
 public:
  // n cells per axis, all empty. n must be at least 1 (the caller checks).
  explicit BucketGrid(int32_t n);

  int32_t n() const { return n_; }
  // Appends p to its cell; p must lie inside 0 .. 8n - 1 on every axis.
  void add(const VoxelPoint& p);
  // Points of every cell, in cell order.
  std::size_t pointCount() const;

  // Filter A: a cell whose 27-neighbourhood holds at most 32 points is
  // emptied; otherwise it keeps its points brighter than half the 33rd
  // largest value of the neighbourhood.
  void densityFilter();
  // Filters B and C look up the voxels within their radius in a window of
  // the neighbourhood, so their cost per point does not grow with the
  // number of points around it (a uniformly bright volume stays linear).
  //
  // Filter B: one sweep that removes points with at most 6 points (itself
  // included) within squared distance 9; returns the number removed.
  std::size_t isolatedSweep();
  // Filter C: removes points that have a strictly brighter point within
  // squared distance 2.
  void localMaximaFilter();
  // Filter D: at most 512 brightest points of each cell, then at most
  // `limit` brightest of all, brightest first (ties keep cell order).
  std::vector<VoxelPoint> brightest(std::size_t perCell, std::size_t limit) const;

 private:
  using Cell = std::vector<VoxelPoint>;
  // Visits every non-empty cell in z, y, x order and replaces its list by
  // rewrite(own list, gathered 27-neighbourhood); later cells see the
  // rewritten earlier ones.
  template <class Rewrite>
  void sweep(Rewrite&& rewrite);

  int32_t n_;
  std::vector<Cell> cells_;
  std::vector<VoxelPoint> gathered_;  // reused neighbourhood buffer
};

}  // namespace quorel
