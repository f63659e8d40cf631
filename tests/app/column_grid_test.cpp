/*
 * Checks the column layout of the dialog's grid. Items fill columns of a fixed number of rows,
 * each section starts a new column, and columns are placed left to right with a gap between them.
 * The tests then check which columns a scrolled window overlaps, and how offsets are clamped and
 * stepped one column at a time. The expected numbers follow from the sample grid's item widths.
 */
#include "app/dialog/column_grid.h"

#include <gtest/gtest.h>

#include <vector>

namespace quorel {

namespace {

// Two sections of 5 and 3 items, 2 rows per column: columns of 2, 2, 1
// items, then a new column for the second section: 2, 1.
ColumnGrid sampleGrid() {
  ColumnGrid grid(2, 4.0f, 1.0f);
  const std::vector<float> dirs = {10, 30, 20, 20, 50};
  const std::vector<float> files = {5, 15, 25};
  grid.addSection(dirs);
  grid.addSection(files);
  return grid;
}

// Each column is its widest item plus 2 wide, so items 10 and 30 give 32. Each x is the previous x
// plus that width plus 4: 0+32+4=36, 36+22+4=62. The content ends at the last column's right edge,
// 139+27=166, with no gap after it.
TEST(ColumnGrid, SectionsStartNewColumnsAndColumnsAreAsWideAsTheirWidestItem) {
  const ColumnGrid grid = sampleGrid();
  struct Expected {
    std::size_t section, first, count;
    float x, width;
  };
  const Expected expected[] = {{0, 0, 2, 0, 32}, {0, 2, 2, 36, 22}, {0, 4, 1, 62, 52}, {1, 0, 2, 118, 17},
                               {1, 2, 1, 139, 27}};
  ASSERT_EQ(grid.columns().size(), std::size(expected));
  for (std::size_t i = 0; i < grid.columns().size(); ++i) {
    const ColumnGrid::Column& c = grid.columns()[i];
    EXPECT_EQ(c.section, expected[i].section) << i;
    EXPECT_EQ(c.first, expected[i].first) << i;
    EXPECT_EQ(c.count, expected[i].count) << i;
    EXPECT_FLOAT_EQ(c.x, expected[i].x) << i;
    EXPECT_FLOAT_EQ(c.width, expected[i].width) << i;
  }
  EXPECT_FLOAT_EQ(grid.contentWidth(), 166.0f);
}

// A row count of zero becomes one. An empty section adds no columns but still counts as a section,
// so the next section's column has section index 1.
TEST(ColumnGrid, EmptySectionsAndAtLeastOneRow) {
  ColumnGrid grid(0, 4.0f, 1.0f);
  EXPECT_EQ(grid.rows(), 1);
  grid.addSection({});
  EXPECT_TRUE(grid.columns().empty());
  EXPECT_EQ(grid.contentWidth(), 0.0f);
  EXPECT_EQ(grid.visibleColumns(0, 100), (std::pair<std::size_t, std::size_t>{0, 0}));
  EXPECT_EQ(grid.stepColumns(50, 1, 100), 0.0f);
  const std::vector<float> one = {8};
  grid.addSection(one);
  ASSERT_EQ(grid.columns().size(), 1u);
  EXPECT_EQ(grid.columns()[0].section, 1u);
}

// Gaps belong to no column. The window 0..36 ends in the gap after column 0 and shows only that
// column; 36.5 reaches column 1. A window at 32 that is 4 wide covers only the gap, so the range
// is empty at 1.
TEST(ColumnGrid, VisibleColumnsAreThoseOverlappingTheWindow) {
  const ColumnGrid grid = sampleGrid();
  struct Case {
    float offset, visible;
    std::size_t begin, end;
  };
  const Case cases[] = {
      {0, 1000, 0, 5},  {0, 32, 0, 1},    {0, 36, 0, 1},   {0, 36.5f, 0, 2}, {32, 4, 1, 1},
      {31, 10, 0, 2},   {140, 10, 4, 5},  {166, 10, 5, 5}, {60, 60, 2, 4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(grid.visibleColumns(c.offset, c.visible), (std::pair<std::size_t, std::size_t>{c.begin, c.end}))
        << c.offset << " " << c.visible;
  }
}

// maxOffset is the content width minus the visible width: 166-100=66, or zero when everything
// fits. Steps move to column starts but never past maxOffset. A step back from inside a column
// lands on that column's own start.
TEST(ColumnGrid, OffsetsStayWithinTheContentAndStepByColumns) {
  const ColumnGrid grid = sampleGrid();
  EXPECT_FLOAT_EQ(grid.maxOffset(100), 66.0f);
  EXPECT_FLOAT_EQ(grid.maxOffset(500), 0.0f);
  EXPECT_FLOAT_EQ(grid.clampOffset(-5, 100), 0.0f);
  EXPECT_FLOAT_EQ(grid.clampOffset(80, 100), 66.0f);
  struct Case {
    float offset;
    int steps;
    float expected;
  };
  const Case cases[] = {
      {0, 1, 36},   {36, 1, 62},  {62, 1, 66},  // the last steps stop where the content ends
      {40, -1, 36},                             // back from inside a column: its own edge first
      {36, -1, 0},  {0, -1, 0},   {0, 10, 66}, {62, -2, 0},
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(grid.stepColumns(c.offset, c.steps, 100), c.expected) << c.offset << " " << c.steps;
}

}  // namespace

}  // namespace quorel
