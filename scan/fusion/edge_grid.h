#pragma once
// The back-projected edge volume on the hull's grid: each hull voxel keeps
// the largest edge sum among the volume samples it holds, so that a thin
// edge shell never falls between two hull voxels.
//
// Volume sample (x, y, z) (column, row, slice of a side^3 volume, mesh
// point (x, y, z) x cube size / volume side) lies in hull voxel
// (x, y, z) / (volume side / hull side).

#include <cstdint>

#include "scan/carve/voxel_grid.h"

namespace quorel {

class EdgeGrid {
 public:
  // `volumeSide` a whole multiple of `hullSide`; all sums 0 until slices come.
  EdgeGrid(int32_t volumeSide, int32_t hullSide);

  // Slice `z` of the volume: volumeSide^2 samples, row-major, each 32768 +
  // the edge sum (the volume stream's samples). Any order, each at most once.
  void addSlice(int32_t z, const uint16_t* samples);

  // The largest edge sum in each hull voxel (0 where none is above the zero level).
  const Grid<float>& sums() const { return sums_; }

 private:
  int32_t volumeSide_;
  int32_t factor_;
  Grid<float> sums_;
};

}  // namespace quorel
