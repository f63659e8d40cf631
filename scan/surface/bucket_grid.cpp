#include "scan/surface/bucket_grid.h"

#include <algorithm>
#include <limits>

namespace quorel {

namespace {
constexpr int kCellEdge = 8;                // voxels per cell edge
constexpr std::size_t kDensityRank = 32;    // index of the 33rd largest value
constexpr float kDensityFraction = 0.5f;    // of that value, the keep threshold
constexpr int32_t kIsolationRadius2 = 9;    // squared voxel distance (9.1 in floats)
constexpr int kIsolationMinNeighbours = 7;  // itself included
constexpr int32_t kMaximumRadius2 = 2;      // squared voxel distance (2.1 in floats)

bool brighter(const VoxelPoint& a, const VoxelPoint& b) { return a.value > b.value; }

struct Offset {
  int32_t dx, dy, dz;
};

// Every voxel offset within squared distance `radius2`, the zero offset
// included.
std::vector<Offset> offsetsWithin(int32_t radius2) {
  std::vector<Offset> offsets;
  for (int32_t dz = -3; dz <= 3; ++dz) {
    for (int32_t dy = -3; dy <= 3; ++dy) {
      for (int32_t dx = -3; dx <= 3; ++dx) {
        if (dx * dx + dy * dy + dz * dz <= radius2) offsets.push_back({dx, dy, dz});
      }
    }
  }
  return offsets;
}

// The voxels of one cell's 27-neighbourhood, each with the number of
// gathered points on it and the brightest of their values. A search within
// a small radius then looks at the few voxels around a point instead of at
// every gathered point: a uniformly bright volume (512 points in every
// cell) would otherwise cost 512 x 13824 comparisons per cell.
class VoxelWindow {
 public:
  static constexpr int32_t kSide = 3 * kCellEdge;

  VoxelWindow() : counts_(kSide * kSide * kSide, 0), brightest_(counts_.size(), kNothing) {}

  // `near` holds the points of the cells around the cell of `own`.
  void fill(const VoxelPoint& own, const std::vector<VoxelPoint>& near) {
    originX_ = (own.x / kCellEdge - 1) * kCellEdge;
    originY_ = (own.y / kCellEdge - 1) * kCellEdge;
    originZ_ = (own.z / kCellEdge - 1) * kCellEdge;
    for (const VoxelPoint& p : near) {
      const std::size_t i = index(p, {0, 0, 0});
      ++counts_[i];
      brightest_[i] = std::max(brightest_[i], p.value);
    }
  }
  void clear(const std::vector<VoxelPoint>& near) {
    for (const VoxelPoint& p : near) {
      const std::size_t i = index(p, {0, 0, 0});
      counts_[i] = 0;
      brightest_[i] = kNothing;
    }
  }
  // For points of the centre cell and offsets of at most 3 voxels per axis.
  int32_t count(const VoxelPoint& p, Offset o) const { return counts_[index(p, o)]; }
  float brightest(const VoxelPoint& p, Offset o) const { return brightest_[index(p, o)]; }

 private:
  static constexpr float kNothing = -std::numeric_limits<float>::infinity();

  std::size_t index(const VoxelPoint& p, Offset o) const {
    const int32_t x = p.x - originX_ + o.dx;
    const int32_t y = p.y - originY_ + o.dy;
    const int32_t z = p.z - originZ_ + o.dz;
    return static_cast<std::size_t>(x + (y + z * kSide) * kSide);
  }

  std::vector<int32_t> counts_;
  std::vector<float> brightest_;
  int32_t originX_ = 0, originY_ = 0, originZ_ = 0;
};
}  // namespace

BucketGrid::BucketGrid(int32_t n) : n_(n), cells_(static_cast<std::size_t>(n) * n * n) {}

void BucketGrid::add(const VoxelPoint& p) {
  const int32_t cx = p.x / kCellEdge;
  const int32_t cy = p.y / kCellEdge;
  const int32_t cz = p.z / kCellEdge;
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
        for (int32_t z = std::max(cz - 1, 0); z <= std::min(cz + 1, n_ - 1); ++z) {
          for (int32_t y = std::max(cy - 1, 0); y <= std::min(cy + 1, n_ - 1); ++y) {
            for (int32_t x = std::max(cx - 1, 0); x <= std::min(cx + 1, n_ - 1); ++x) {
              if (x == cx && y == cy && z == cz) continue;
              const Cell& c = cells_[static_cast<std::size_t>(x + (y + z * n_) * n_)];
              gathered_.insert(gathered_.end(), c.begin(), c.end());
            }
          }
        }
        own = rewrite(own, gathered_);
      }
    }
  }
}

void BucketGrid::densityFilter() {
  std::vector<float> values;
  sweep([&](const Cell& own, const std::vector<VoxelPoint>& near) {
    Cell kept;
    if (near.size() <= kDensityRank) return kept;
    values.clear();
    for (const VoxelPoint& p : near) values.push_back(p.value);
    std::nth_element(values.begin(), values.begin() + kDensityRank, values.end(), std::greater<float>());
    const float threshold = kDensityFraction * values[kDensityRank];
    for (const VoxelPoint& p : own) {
      if (p.value > threshold) kept.push_back(p);
    }
    return kept;
  });
}

std::size_t BucketGrid::isolatedSweep() {
  static const std::vector<Offset> kOffsets = offsetsWithin(kIsolationRadius2);
  std::size_t removed = 0;
  VoxelWindow window;
  sweep([&](const Cell& own, const std::vector<VoxelPoint>& near) {
    Cell kept;
    window.fill(own.front(), near);
    for (const VoxelPoint& p : own) {
      int count = 0;
      for (const Offset& o : kOffsets) {
        count += window.count(p, o);
        if (count >= kIsolationMinNeighbours) break;
      }
      if (count >= kIsolationMinNeighbours) {
        kept.push_back(p);
      } else {
        ++removed;
      }
    }
    window.clear(near);
    return kept;
  });
  return removed;
}

void BucketGrid::localMaximaFilter() {
  static const std::vector<Offset> kOffsets = offsetsWithin(kMaximumRadius2);
  VoxelWindow window;
  sweep([&](const Cell& own, const std::vector<VoxelPoint>& near) {
    Cell kept;
    window.fill(own.front(), near);
    for (const VoxelPoint& p : own) {
      const bool outshone = std::any_of(kOffsets.begin(), kOffsets.end(),
                                        [&](const Offset& o) { return window.brightest(p, o) > p.value; });
      if (!outshone) kept.push_back(p);
    }
    window.clear(near);
    return kept;
  });
}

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

}  // namespace quorel
