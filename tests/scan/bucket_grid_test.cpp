#include "scan/surface/bucket_grid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>
#include <random>
#include <vector>

namespace quorel {

namespace {
// Points of one cell (cell edge 8 voxels), spread over its voxels; beyond
// 512 points voxels repeat.
void fillCell(BucketGrid& grid, int32_t cx, int32_t cy, int32_t cz, const std::vector<float>& values) {
  for (std::size_t i = 0; i < values.size(); ++i) {
    const auto k = static_cast<int32_t>(i);
    grid.add({cx * 8 + k % 8, cy * 8 + (k / 8) % 8, cz * 8 + (k / 64) % 8, values[i]});
  }
}

// Values per cell, keyed by the cell's x index.
std::map<int32_t, std::vector<float>> valuesByCellX(const BucketGrid& grid) {
  std::map<int32_t, std::vector<float>> cells;
  for (const VoxelPoint& p : grid.brightest(100000, 100000)) cells[p.x / 8].push_back(p.value);
  for (auto& [x, v] : cells) std::sort(v.begin(), v.end());
  return cells;
}
}  // namespace

TEST(BucketGrid, DensityFilterKeepsPointsAboveHalfThe33rdValue) {
  struct Case {
    const char* what;
    std::vector<float> own;        // cell x = 1, visited first
    std::vector<float> neighbour;  // cell x = 2
    std::vector<float> ownAfter;
    std::size_t neighbourAfter;
  };
  const std::vector<float> n28(28, 100.0f);
  const std::vector<float> n36(36, 100.0f);
  const Case cases[] = {
      {"exactly 32 empties both", {60, 50, 49, 10}, n28, {}, 0},
      {"33: the 33rd is the smallest", {300, 40, 30, 20, 10}, n28, {10, 20, 30, 40, 300}, 28},
      {"40: only values above 50 stay", {60, 50, 49, 10}, n36, {60}, 36},
  };
  for (const Case& c : cases) {
    BucketGrid grid(4);
    fillCell(grid, 1, 1, 1, c.own);
    fillCell(grid, 2, 1, 1, c.neighbour);
    grid.densityFilter();
    auto cells = valuesByCellX(grid);
    EXPECT_EQ(cells[1], c.ownAfter) << c.what;
    EXPECT_EQ(cells[2].size(), c.neighbourAfter) << c.what;
  }
}

TEST(BucketGrid, IsolatedSweepNeedsSevenPointsWithinDistanceThree) {
  // Clusters of a centre and its axis neighbours, across a cell corner at
  // (8, 8, 8): with six neighbours every point sees seven, with five only six.
  const int32_t axis[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (const int neighbours : {6, 5}) {
    BucketGrid grid(4);
    grid.add({8, 8, 8, 1.0f});
    for (int i = 0; i < neighbours; ++i) grid.add({8 + axis[i][0], 8 + axis[i][1], 8 + axis[i][2], 1.0f});
    const std::size_t removed = grid.isolatedSweep();
    EXPECT_EQ(removed, neighbours == 6 ? 0u : 6u);
    EXPECT_EQ(grid.pointCount(), neighbours == 6 ? 7u : 0u);
  }
}

TEST(BucketGrid, LocalMaximaRemovesDimmerNeighboursOnly) {
  struct Case {
    VoxelPoint a, b;
    std::size_t survivors;
  };
  const Case cases[] = {
      {{10, 10, 10, 5}, {11, 10, 10, 6}, 1},  // distance^2 1, different values
      {{10, 10, 10, 5}, {11, 11, 10, 6}, 1},  // distance^2 2
      {{10, 10, 10, 5}, {11, 11, 11, 6}, 2},  // distance^2 3: too far
      {{10, 10, 10, 6}, {11, 10, 10, 6}, 2},  // equal values keep each other
      {{7, 7, 7, 5}, {8, 8, 7, 6}, 1},        // across cells
  };
  for (const Case& c : cases) {
    BucketGrid grid(4);
    grid.add(c.a);
    grid.add(c.b);
    grid.localMaximaFilter();
    ASSERT_EQ(grid.pointCount(), c.survivors);
    if (c.survivors == 1) {
      EXPECT_EQ(grid.brightest(10, 10)[0].value, 6.0f);
    }
  }
}

TEST(BucketGrid, BrightestCapsEachCellThenTheWhole) {
  BucketGrid grid(32);
  // 80 cells of 500 distinct values (40000 points), one cell of 600.
  float value = 1.0f;
  for (int32_t c = 0; c < 80; ++c) {
    std::vector<float> values;
    for (int i = 0; i < 500; ++i) values.push_back(value++);
    fillCell(grid, c % 32, c / 32, 0, values);
  }
  std::vector<float> crowded;
  for (int i = 0; i < 600; ++i) crowded.push_back(100000.0f + static_cast<float>(i));
  fillCell(grid, 5, 5, 5, crowded);

  const std::vector<VoxelPoint> kept = grid.brightest(512, 32000);
  ASSERT_EQ(kept.size(), 32000u);
  EXPECT_TRUE(std::is_sorted(kept.begin(), kept.end(), [](auto& a, auto& b) { return a.value > b.value; }));
  // The crowded cell gives its 512 brightest first, then the plain values
  // from the top down.
  EXPECT_EQ(kept.front().value, 100599.0f);
  EXPECT_EQ(kept[511].value, 100088.0f);
  EXPECT_EQ(kept[512].value, 40000.0f);
  EXPECT_EQ(kept.back().value, 40000.0f - (32000 - 512 - 1));
}

namespace {
// The two distance filters as first written: every point against every
// point gathered around its cell, cells in z, y, x order, each seeing the
// already filtered cells before it.
template <class Keep>
std::vector<VoxelPoint> filteredByReference(const std::vector<VoxelPoint>& points, int32_t n, Keep keep) {
  std::vector<std::vector<VoxelPoint>> cells(static_cast<std::size_t>(n * n * n));
  for (const VoxelPoint& p : points)
    cells[static_cast<std::size_t>(p.x / 8 + (p.y / 8 + p.z / 8 * n) * n)].push_back(p);
  for (int32_t c = 0; c < n * n * n; ++c) {
    const int32_t cx = c % n, cy = c / n % n, cz = c / (n * n);
    std::vector<VoxelPoint> near;
    for (int32_t i = 0; i < n * n * n; ++i) {
      const int32_t x = i % n, y = i / n % n, z = i / (n * n);
      if (std::abs(x - cx) <= 1 && std::abs(y - cy) <= 1 && std::abs(z - cz) <= 1) {
        near.insert(near.end(), cells[static_cast<std::size_t>(i)].begin(), cells[static_cast<std::size_t>(i)].end());
      }
    }
    std::vector<VoxelPoint> kept;
    for (const VoxelPoint& p : cells[static_cast<std::size_t>(c)]) {
      if (keep(p, near)) kept.push_back(p);
    }
    cells[static_cast<std::size_t>(c)] = kept;
  }
  std::vector<VoxelPoint> all;
  for (const auto& cell : cells) all.insert(all.end(), cell.begin(), cell.end());
  return all;
}

int32_t distance2(const VoxelPoint& a, const VoxelPoint& b) {
  return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z);
}

std::vector<std::array<float, 4>> sorted(const std::vector<VoxelPoint>& points) {
  std::vector<std::array<float, 4>> out;
  for (const VoxelPoint& p : points) {
    out.push_back({static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z), p.value});
  }
  std::sort(out.begin(), out.end());
  return out;
}
}  // namespace

// The filters look only at the voxels within their radius; on random clouds
// of every density (ties and repeated voxels included) they keep exactly
// what a comparison of every pair keeps.
TEST(BucketGrid, DistanceFiltersMatchTheComparisonOfEveryPair) {
  std::mt19937 random(7);
  for (const int count : {50, 800, 6000}) {
    std::vector<VoxelPoint> points;
    std::uniform_int_distribution<int32_t> coordinate(0, 23), value(1, 4);
    for (int i = 0; i < count; ++i) {
      points.push_back({coordinate(random), coordinate(random), coordinate(random), static_cast<float>(value(random))});
    }
    BucketGrid maxima(3), isolated(3);
    for (const VoxelPoint& p : points) {
      maxima.add(p);
      isolated.add(p);
    }
    maxima.localMaximaFilter();
    const auto keptMaxima =
        filteredByReference(points, 3, [](const VoxelPoint& p, const std::vector<VoxelPoint>& near) {
          return std::none_of(near.begin(), near.end(),
                              [&](const VoxelPoint& q) { return q.value > p.value && distance2(p, q) <= 2; });
        });
    EXPECT_EQ(sorted(maxima.brightest(100000, 100000)), sorted(keptMaxima)) << count;

    isolated.isolatedSweep();
    const auto keptIsolated =
        filteredByReference(points, 3, [](const VoxelPoint& p, const std::vector<VoxelPoint>& near) {
          return std::count_if(near.begin(), near.end(), [&](const VoxelPoint& q) { return distance2(p, q) <= 9; }) >=
                 7;
        });
    EXPECT_EQ(sorted(isolated.brightest(100000, 100000)), sorted(keptIsolated)) << count;
  }
}

// A uniformly bright volume: every voxel a point of the same value. No point
// outshines another and every one has neighbours, so all stay (this took
// minutes for 256^3 when each point was compared with its whole
// neighbourhood; bench_surface measures it).
TEST(BucketGrid, UniformlyBrightVolumeKeepsEveryPoint) {
  constexpr int32_t kSide = 64;
  BucketGrid grid(kSide / 8);
  for (int32_t z = 0; z < kSide; ++z) {
    for (int32_t y = 0; y < kSide; ++y) {
      for (int32_t x = 0; x < kSide; ++x) grid.add({x, y, z, 100.0f});
    }
  }
  EXPECT_EQ(grid.isolatedSweep(), 0u);
  grid.localMaximaFilter();
  EXPECT_EQ(grid.pointCount(), static_cast<std::size_t>(kSide * kSide * kSide));
}

}  // namespace quorel
