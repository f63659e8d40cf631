/*
 * Thins a cloud of voxel points held in an n x n x n grid of cells, each covering 8 x 8 x 8
 * voxels. Points go in through add. densityFilter, isolatedSweep and localMaximaFilter each
 * rewrite every cell through sweep, which hands a rule the cell's own points and those of the
 * cells around it. brightest then reads the survivors without changing them. Every radius used is
 * 3 voxels or less, so any point that close lies in the same cell or an adjacent one.
 */
#include "scan/bucket_grid.h"

#include <algorithm>

namespace {
constexpr int kCellEdge = 8;                // voxels per cell edge
constexpr std::size_t kDensityRank = 32;    // index of the 33rd largest value
constexpr float kDensityFraction = 0.5f;    // of that value, the keep threshold
constexpr int32_t kIsolationRadius2 = 9;    // squared voxel distance (9.1 in floats)
constexpr int kIsolationMinNeighbours = 7;  // itself included
constexpr int32_t kMaximumRadius2 = 2;      // squared voxel distance (2.1 in floats)

int32_t squaredDistance(const VoxelPoint& a, const VoxelPoint& b) {
  const int32_t dx = a.x - b.x;
  const int32_t dy = a.y - b.y;
  const int32_t dz = a.z - b.z;
  return dx * dx + dy * dy + dz * dz;
}

bool brighter(const VoxelPoint& a, const VoxelPoint& b) { return a.value > b.value; }
}  // namespace

BucketGrid::BucketGrid(int32_t n) : n_(n), cells_(static_cast<std::size_t>(n) * n * n) {}

void BucketGrid::add(const VoxelPoint& p) {
  const int32_t cx = p.x / kCellEdge;
  const int32_t cy = p.y / kCellEdge;
  const int32_t cz = p.z / kCellEdge;
  // Each coordinate must lie in [0, 8n), or the index leaves the grid; e.g. with n = 4, point (9,
  // 17, 3) goes to cell (1, 2, 0), index 1 + 2 * 4 = 9.
  cells_[static_cast<std::size_t>(cx + (cy + cz * n_) * n_)].push_back(p);
}

std::size_t BucketGrid::pointCount() const {
  std::size_t count = 0;
  for (const Cell& c : cells_) count += c.size();
  return count;
}

template <class Rewrite>
void BucketGrid::sweep(Rewrite&& rewrite) {
  for (int32_t cz = 0; cz < n_; ++cz) {
    for (int32_t cy = 0; cy < n_; ++cy) {
      for (int32_t cx = 0; cx < n_; ++cx) {
        Cell& own = cells_[static_cast<std::size_t>(cx + (cy + cz * n_) * n_)];
        if (own.empty()) continue;
        // The cell's own points first: the searches of B and C mostly end
        // there. The filters do not depend on the order.
        gathered_.assign(own.begin(), own.end());
        // Ranges are clamped at the grid's faces, so a corner cell gathers from 8 cells including
        // itself and an inner cell from 27.
        for (int32_t z = std::max(cz - 1, 0); z <= std::min(cz + 1, n_ - 1); ++z) {
          for (int32_t y = std::max(cy - 1, 0); y <= std::min(cy + 1, n_ - 1); ++y) {
            for (int32_t x = std::max(cx - 1, 0); x <= std::min(cx + 1, n_ - 1); ++x) {
              if (x == cx && y == cy && z == cz) continue;
              const Cell& c = cells_[static_cast<std::size_t>(x + (y + z * n_) * n_)];
              gathered_.insert(gathered_.end(), c.begin(), c.end());
            }
          }
        }
        // Cells earlier in the sweep order are already rewritten when a later cell gathers them,
        // so a rule sees only the surviving points of those neighbours.
        own = rewrite(own, gathered_);
      }
    }
  }
}

void BucketGrid::densityFilter() {
  std::vector<float> values;
  sweep([&](const Cell& own, const std::vector<VoxelPoint>& near) {
    Cell kept;
    // With 32 or fewer points nearby, the whole cell is dropped.
    if (near.size() <= kDensityRank) return kept;
    values.clear();
    for (const VoxelPoint& p : near) values.push_back(p.value);
    std::nth_element(values.begin(), values.begin() + kDensityRank, values.end(), std::greater<float>());
    // With 40 points nearby whose 33rd largest value is 10, only own points above 5 survive.
    const float threshold = kDensityFraction * values[kDensityRank];
    for (const VoxelPoint& p : own) {
      if (p.value > threshold) kept.push_back(p);
    }
    return kept;
  });
}

std::size_t BucketGrid::isolatedSweep() {
  std::size_t removed = 0;
  sweep([&](const Cell& own, const std::vector<VoxelPoint>& near) {
    Cell kept;
    for (const VoxelPoint& p : own) {
      int count = 0;
      for (const VoxelPoint& q : near) {
        // The point counts itself at distance 0, so it needs six others within 3 voxels; counting
        // stops at seven.
        if (squaredDistance(p, q) <= kIsolationRadius2 && ++count >= kIsolationMinNeighbours) break;
      }
      if (count >= kIsolationMinNeighbours) {
        kept.push_back(p);
      } else {
        ++removed;
      }
    }
    return kept;
  });
  return removed;
}

void BucketGrid::localMaximaFilter() {
  sweep([](const Cell& own, const std::vector<VoxelPoint>& near) {
    Cell kept;
    for (const VoxelPoint& p : own) {
      // Squared distance 2 or less covers the 18 face and edge neighbours; an equal value does not
      // outshine, so tied maxima both stay.
      const bool outshone = std::any_of(near.begin(), near.end(), [&](const VoxelPoint& q) {
        return q.value > p.value && squaredDistance(p, q) <= kMaximumRadius2;
      });
      if (!outshone) kept.push_back(p);
    }
    return kept;
  });
}

// Takes at most perCell points from each cell, then the limit brightest of those; the stable sorts
// break ties by cell order and stored order.
std::vector<VoxelPoint> BucketGrid::brightest(std::size_t perCell, std::size_t limit) const {
  std::vector<VoxelPoint> all;
  Cell sorted;
  for (const Cell& c : cells_) {
    if (c.empty()) continue;
    sorted = c;
    std::stable_sort(sorted.begin(), sorted.end(), brighter);
    all.insert(all.end(), sorted.begin(),
               sorted.begin() + static_cast<std::ptrdiff_t>(std::min(perCell, sorted.size())));
  }
  std::stable_sort(all.begin(), all.end(), brighter);
  if (all.size() > limit) all.resize(limit);
  return all;
}
