#pragma once
// The smoothest field over the solid voxels of a grid that takes the given
// values where they are fixed: the discrete Laplace equation over the
// solid voxels' six-neighbourhoods, with the fixed voxels as boundary
// values and nothing drawn across carved space (its flux is zero there).
// Solved by conjugate gradients with the diagonal as preconditioner, in
// steps, so that a caller can run a few iterations at a time.
//
// A part of the solid that holds no fixed voxel has no value to follow: it
// stays at the start value, the mean of all fixed values.

#include <cstdint>
#include <vector>

#include "scan/carve/voxel_grid.h"

namespace quorel {

// The residual, relative to the right-hand side, below which the fill is
// done: a thousandth of the boundary values' pull, far below the voxel
// spacing the field is read at.
inline constexpr double kFillTolerance = 1e-3;

class HarmonicFill {
 public:
  // `solid`: a voxel takes part where its value is above 0. `fixed`: the
  // value a voxel must keep, NaN where it is free (taken only where solid).
  HarmonicFill(const Grid<float>& solid, const Grid<float>& fixed);

  // Up to `iterations` more iterations; true while the residual is above
  // kFillTolerance.
  bool iterate(int32_t iterations);

  // The field: the fixed values, the filled values, and 0 outside the solid.
  Grid<float> values() const;
  int32_t iterations() const { return done_; }

 private:
  void apply(const std::vector<double>& x, std::vector<double>& y) const;

  Grid<float> fixed_;
  std::vector<uint32_t> voxel_;       // each unknown's voxel index
  std::vector<int32_t> neighbours_;   // 6 per unknown: another unknown, or -1
  std::vector<double> diagonal_;      // solid neighbours of each unknown
  std::vector<double> x_, r_, z_, p_, q_;
  double rz_ = 0, bNorm_ = 0;
  int32_t done_ = 0;
  bool converged_ = false;
};

}  // namespace quorel
