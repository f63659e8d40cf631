/*
 * Folds volume slices into the coarser hull grid, keeping for each hull voxel the largest sample
 * minus the zero level 32768.
 */
#include "scan/fusion/edge_grid.h"

#include <algorithm>
#include <cassert>

namespace quorel {

namespace {
constexpr float kZeroLevel = 32768.0f;
}

EdgeGrid::EdgeGrid(int32_t volumeSide, int32_t hullSide)
    : volumeSide_(volumeSide), factor_(volumeSide / hullSide), sums_(hullSide, 0.0f) {
  assert(hullSide > 0 && volumeSide % hullSide == 0);
}

void EdgeGrid::addSlice(int32_t z, const uint16_t* samples) {
  assert(z >= 0 && z < volumeSide_);
  const int32_t k = z / factor_;
  for (int32_t y = 0; y < volumeSide_; ++y) {
    const uint16_t* row = samples + static_cast<std::size_t>(y) * static_cast<std::size_t>(volumeSide_);
    float* cells = &sums_.at(0, y / factor_, k);
    for (int32_t x = 0; x < volumeSide_; ++x) {
      float& cell = cells[x / factor_];
      // This takes the maximum over each factor-cubed block: with volume side 256 and hull side
      // 64, factor 4 puts x 0..3 in one cell. Sums start at 0, so samples at or below 32768 leave
      // a cell at 0.
      cell = std::max(cell, static_cast<float>(row[x]) - kZeroLevel);
    }
  }
}

}  // namespace quorel
