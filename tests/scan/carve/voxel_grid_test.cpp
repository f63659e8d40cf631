// The separable filters of the hull's grids against the whole neighbourhood
// of every cell, taken one cell at a time.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>

#include "scan/carve/voxel_grid.h"

namespace quorel {

namespace {

// The three filters checked. Dilate and Erode run on 0/1 cells, Sum on values 0..99.
enum class Filter { Dilate, Erode, Sum };

struct FilterCase {
  Filter filter;
  int32_t side;
  int32_t radius;
};

class SeparableFilter : public testing::TestWithParam<FilterCase> {};

// The filter of the cube of cells within `radius` of (i, j, k), clipped
// to the grid.
int32_t wholeNeighbourhood(const Grid<int32_t>& grid, Filter filter, int32_t radius, int32_t i, int32_t j, int32_t k) {
  // The start matches the identity passed to separable: 1 for the minimum of 0/1 cells, and 0 for
  // maximum and sum.
  int32_t value = filter == Filter::Erode ? 1 : 0;
  for (int32_t z = k - radius; z <= k + radius; ++z)
    for (int32_t y = j - radius; y <= j + radius; ++y)
      for (int32_t x = i - radius; x <= i + radius; ++x) {
        // Cells off the grid are skipped, not padded, so a corner cell at radius 1 sees only 8
        // cells.
        if (!grid.inside(x, y, z)) continue;
        const int32_t cell = grid.at(x, y, z);
        value = filter == Filter::Dilate ? std::max(value, cell) : filter == Filter::Erode ? std::min(value, cell) : value + cell;
      }
  return value;
}

TEST_P(SeparableFilter, GivesWhatTheWholeNeighbourhoodGives) {
  const FilterCase c = GetParam();
  // The seed depends only on the case, so side 9 and radius 1 always use 91 and a failure repeats.
  std::mt19937 random(static_cast<uint32_t>(c.side * 10 + c.radius));
  Grid<int32_t> grid(c.side);
  // About one cell in five is 1, so the 0/1 grids for dilate and erode hold both values.
  for (int32_t& cell : grid.cells) cell = c.filter == Filter::Sum ? static_cast<int32_t>(random() % 100) : static_cast<int32_t>(random() % 5 == 0);
  // This copy is the reference, because separable filters `grid` in place.
  const Grid<int32_t> before = grid;
  switch (c.filter) {
    case Filter::Dilate:
      separable<int32_t>(grid, c.radius, 0, [](int32_t a, int32_t b) { return std::max(a, b); });
      break;
    case Filter::Erode:
      separable<int32_t>(grid, c.radius, 1, [](int32_t a, int32_t b) { return std::min(a, b); });
      break;
    case Filter::Sum:
      separable<int32_t>(grid, c.radius, 0, [](int32_t a, int32_t b) { return a + b; });
      break;
  }
  for (int32_t k = 0; k < c.side; ++k)
    for (int32_t j = 0; j < c.side; ++j)
      for (int32_t i = 0; i < c.side; ++i)
        ASSERT_EQ(grid.at(i, j, k), wholeNeighbourhood(before, c.filter, c.radius, i, j, k)) << i << " " << j << " " << k;
}

// Radius 0 must leave Sum unchanged. Side 1 with radius 2 checks a neighbourhood wider than the
// whole grid.
INSTANTIATE_TEST_SUITE_P(Grids, SeparableFilter,
                         testing::Values(FilterCase{Filter::Dilate, 9, 1}, FilterCase{Filter::Dilate, 7, 2},
                                         FilterCase{Filter::Erode, 9, 1}, FilterCase{Filter::Erode, 8, 3},
                                         FilterCase{Filter::Sum, 9, 1}, FilterCase{Filter::Sum, 6, 2},
                                         FilterCase{Filter::Sum, 5, 0}, FilterCase{Filter::Dilate, 1, 2}));

}  // namespace

}  // namespace quorel
