#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

#include "detect/image.h"

namespace quorel {

namespace {

template <class T>
using Rows = std::vector<std::vector<T>>;

template <class T>
cImage<T> imageOf(const Rows<T>& rows) {
  const auto height = static_cast<int32_t>(rows.size());
  const auto width = static_cast<int32_t>(rows.empty() ? 0 : rows[0].size());
  cImage<T> image(height, width);
  for (int32_t r = 0; r < height; ++r)
    for (int32_t c = 0; c < width; ++c) *image.address(r, c) = rows[r][c];
  return image;
}

template <class T>
Rows<T> rowsOf(const cImage<T>& image) {
  Rows<T> rows(image.height(), std::vector<T>(image.width()));
  for (int32_t r = 0; r < image.height(); ++r)
    for (int32_t c = 0; c < image.width(); ++c) rows[r][c] = *image.address(r, c);
  return rows;
}

cImage<int> numbered(int32_t rows, int32_t cols) {
  cImage<int> image(rows, cols);
  for (int32_t r = 0; r < rows; ++r)
    for (int32_t c = 0; c < cols; ++c) *image.address(r, c) = r * 1000 + c;
  return image;
}

}  // namespace

TEST(ImageOpsTest, AnImageWithoutDataRefusesEveryOperation) {
  cImage<float> empty, alsoEmpty;
  EXPECT_FALSE(empty.rotate90());
  EXPECT_FALSE(empty.rotate180());
  EXPECT_FALSE(empty.rotate270());
  EXPECT_FALSE(empty.rotateRows(1));
  EXPECT_FALSE(empty.swapHalvesH());
  EXPECT_FALSE(empty.swapHalvesV());
  EXPECT_FALSE(empty.maskOutsideCircle(3, 1.0f));
  EXPECT_FALSE(empty.skewFrom(alsoEmpty));
  EXPECT_FALSE(empty.unskewFrom(alsoEmpty));
  EXPECT_FALSE(empty.boxFilterRowsFrom(alsoEmpty, 1));
  EXPECT_FALSE(empty.boxFilterFrom(alsoEmpty, 1));
  EXPECT_FALSE(empty.isValid());
}

TEST(ImageOpsTest, RotationsMoveEveryElementWhereTheTurnPutsIt) {
  // Expected positions from the turn itself, for sizes across the 8 x 8 tiles.
  const struct {
    const char* name;
    std::function<bool(cImage<int>&)> turn;
    std::function<int(const cImage<int>&, int32_t, int32_t)> oldAt;  // new (i, j) from the old image
    bool swapsSides;
  } turns[] = {
      {"rotate90", [](cImage<int>& m) { return m.rotate90(); },
       [](const cImage<int>& o, int32_t i, int32_t j) { return *o.address(o.height() - 1 - j, i); }, true},
      {"rotate180", [](cImage<int>& m) { return m.rotate180(); },
       [](const cImage<int>& o, int32_t i, int32_t j) { return *o.address(o.height() - 1 - i, o.width() - 1 - j); },
       false},
      {"rotate270", [](cImage<int>& m) { return m.rotate270(); },
       [](const cImage<int>& o, int32_t i, int32_t j) { return *o.address(j, o.width() - 1 - i); }, true},
  };
  for (const auto& turn : turns)
    for (auto [rows, cols] : {std::pair{2, 3}, std::pair{1, 9}, std::pair{13, 4}, std::pair{8, 8}}) {
      const cImage<int> old = numbered(rows, cols);
      cImage<int> image = numbered(rows, cols);
      ASSERT_TRUE(turn.turn(image));
      ASSERT_EQ(image.height(), turn.swapsSides ? cols : rows) << turn.name;
      ASSERT_EQ(image.width(), turn.swapsSides ? rows : cols) << turn.name;
      for (int32_t i = 0; i < image.height(); ++i)
        for (int32_t j = 0; j < image.width(); ++j)
          ASSERT_EQ(*image.address(i, j), turn.oldAt(old, i, j)) << turn.name << " " << rows << "x" << cols;
    }
  // Clockwise: the bottom-left element comes to the top left.
  cImage<int> image = imageOf<int>({{1, 2, 3}, {4, 5, 6}});
  ASSERT_TRUE(image.rotate90());
  EXPECT_EQ(rowsOf(image), (Rows<int>{{4, 1}, {5, 2}, {6, 3}}));
  ASSERT_TRUE(image.rotate270());
  EXPECT_EQ(rowsOf(image), (Rows<int>{{1, 2, 3}, {4, 5, 6}}));
}

TEST(ImageOpsTest, RotateRowsIsATrueRotationForEveryShift) {
  // A sweep in place would give 2 3 4 2 3 for k = 2: the wrapped entries read
  // values the sweep had already moved.
  const struct {
    int32_t k;
    std::vector<short> row;
  } cases[] = {
      {2, {2, 3, 4, 0, 1}},  {1, {1, 2, 3, 4, 0}}, {0, {0, 1, 2, 3, 4}},  {-1, {4, 0, 1, 2, 3}},
      {-3, {2, 3, 4, 0, 1}}, {7, {2, 3, 4, 0, 1}}, {-6, {4, 0, 1, 2, 3}}, {5, {0, 1, 2, 3, 4}},
  };
  for (const auto& c : cases) {
    cImage<short> image = imageOf<short>({{0, 1, 2, 3, 4}, {10, 11, 12, 13, 14}});
    ASSERT_TRUE(image.rotateRows(c.k));
    std::vector<short> second = c.row;
    for (short& v : second) v = static_cast<short>(v + 10);
    EXPECT_EQ(rowsOf(image), (Rows<short>{c.row, second})) << "k = " << c.k;
  }
}

TEST(ImageOpsTest, HalfSwapsLeaveAnOddLastColumnOrRowInPlace) {
  cImage<int> odd = imageOf<int>({{0, 1, 2, 3, 4}, {5, 6, 7, 8, 9}, {10, 11, 12, 13, 14}});
  ASSERT_TRUE(odd.swapHalvesH());
  EXPECT_EQ(rowsOf(odd), (Rows<int>{{2, 3, 0, 1, 4}, {7, 8, 5, 6, 9}, {12, 13, 10, 11, 14}}));
  ASSERT_TRUE(odd.swapHalvesV());
  EXPECT_EQ(rowsOf(odd), (Rows<int>{{7, 8, 5, 6, 9}, {2, 3, 0, 1, 4}, {12, 13, 10, 11, 14}}));

  cImage<int> even = imageOf<int>({{0, 1, 2, 3}, {4, 5, 6, 7}});
  ASSERT_TRUE(even.swapHalvesH());
  ASSERT_TRUE(even.swapHalvesV());
  EXPECT_EQ(rowsOf(even), (Rows<int>{{6, 7, 4, 5}, {2, 3, 0, 1}}));
}

TEST(ImageOpsTest, SkewShiftsEachRowByItsIndexAndUnskewUndoesIt) {
  const cImage<float> src = imageOf<float>({{1, 2, 3}, {4, 5, 6}});
  // A target of the same element count (2 x 5) full of old values: every cell
  // no source row covers must come out 0, not keep them.
  cImage<float> skewed(1, 10);
  skewed = 9.0f;
  ASSERT_TRUE(skewed.skewFrom(src));
  EXPECT_EQ(rowsOf(skewed), (Rows<float>{{1, 2, 3, 0, 0}, {0, 4, 5, 6, 0}}));

  cImage<float> straight;
  ASSERT_TRUE(straight.unskewFrom(skewed));
  EXPECT_EQ(rowsOf(straight), rowsOf(src));

  // The image as its own source.
  ASSERT_TRUE(straight.skewFrom(straight));
  EXPECT_EQ(rowsOf(straight), rowsOf(skewed));
  ASSERT_TRUE(straight.unskewFrom(straight));
  EXPECT_EQ(rowsOf(straight), rowsOf(src));

  // Narrower than high: nothing to unskew.
  const cImage<float> tall = imageOf<float>({{1}, {2}});
  EXPECT_FALSE(straight.unskewFrom(tall));
}

TEST(ImageOpsTest, MaskOutsideCircle) {
  // Radius 2 on 5 x 5: rows 0 and 4 lie outside (t = 0), the others keep
  // columns 0 .. 2 (the last columns are always set).
  cImage<int> image(5, 5);
  ASSERT_TRUE(image.maskOutsideCircle(2.0, 9));
  // clang-format off
  EXPECT_EQ(rowsOf(image), (Rows<int>{{9, 9, 9, 9, 9},
                                      {0, 0, 0, 9, 9},
                                      {0, 0, 0, 9, 9},
                                      {0, 0, 0, 9, 9},
                                      {9, 9, 9, 9, 9}}));
  // clang-format on
  // Radius 3 on a 4 x 8 image: the opening is trunc(4 - h) .. trunc(4 + h) - 1.
  cImage<int> wide(4, 8);
  ASSERT_TRUE(wide.maskOutsideCircle(3.0, 1));
  // clang-format off
  EXPECT_EQ(rowsOf(wide), (Rows<int>{{1, 1, 0, 0, 0, 1, 1, 1},
                                     {1, 0, 0, 0, 0, 0, 1, 1},
                                     {1, 0, 0, 0, 0, 0, 1, 1},
                                     {1, 0, 0, 0, 0, 0, 1, 1}}));
  // clang-format on
  // Radius 0 sets everything; a huge or infinite radius leaves only the last
  // column, without overflowing a column index.
  for (const double radius : {0.0, 1e30, std::numeric_limits<double>::infinity()}) {
    cImage<float> m(3, 4);
    ASSERT_TRUE(m.maskOutsideCircle(radius, 5.0f));
    EXPECT_EQ(m.sum(), radius == 0 ? 60.0f : 15.0f) << radius;
  }
}

TEST(ImageOpsTest, BoxFilterRows) {
  const struct {
    int32_t r;
    std::vector<float> out;  // for the row 0 0 3 0 0 6
  } cases[] = {
      {1, {0, 0, 1, 1, 2, 6}},     // columns 0, 1 and 5 keep the source
      {2, {0, 0, 3, 1.8f, 0, 6}},  // only column 3 has a whole window
      {0, {0, 0, 3, 0, 0, 6}},     // a window of one column is the source
      {3, {0, 0, 3, 0, 0, 6}},     // seven columns do not fit a row of six
      {40, {0, 0, 3, 0, 0, 6}},    //   (nor does any wider window)
      {-2, {0, 0, 3, 0, 0, 6}},
  };
  for (const auto& c : cases) {
    const cImage<float> src = imageOf<float>({{0, 0, 3, 0, 0, 6}, {0, 0, 3, 0, 0, 6}});
    cImage<float> out;
    ASSERT_TRUE(out.boxFilterRowsFrom(src, c.r));
    const Rows<float> got = rowsOf(out);
    ASSERT_EQ(got.size(), 2u);
    for (std::size_t i = 0; i < c.out.size(); ++i) {
      EXPECT_FLOAT_EQ(got[0][i], c.out[i]) << "r = " << c.r << " column " << i;
      EXPECT_FLOAT_EQ(got[1][i], c.out[i]) << "r = " << c.r << " column " << i;
    }
  }
  // Integer images get the integer mean, not a factor 1/3 truncated to 0; the
  // 16-bit window sum must not wrap.
  cImage<int> ints;
  ASSERT_TRUE(ints.boxFilterRowsFrom(imageOf<int>({{0, 0, 3, 0, 0, 6}}), 1));
  EXPECT_EQ(rowsOf(ints), (Rows<int>{{0, 0, 1, 1, 2, 6}}));
  cImage<short> shorts = imageOf<short>({{30000, 30000, 30000, 30000}});
  ASSERT_TRUE(shorts.boxFilterRowsFrom(shorts, 1));  // in place
  EXPECT_EQ(rowsOf(shorts), (Rows<short>{{30000, 30000, 30000, 30000}}));
}

TEST(ImageOpsTest, BoxFilterAlongColumnsMatchesTheRowFilterOfTheTranspose) {
  cImage<float> src = imageOf<float>({{0}, {0}, {3}, {0}, {0}, {6}});
  cImage<float> out;
  ASSERT_TRUE(out.boxFilterFrom(src, 1));
  EXPECT_EQ(rowsOf(out), (Rows<float>{{0}, {0}, {1}, {1}, {2}, {6}}));

  cImage<int> grid = numbered(7, 5), byRows, byColumns;
  ASSERT_TRUE(byColumns.boxFilterFrom(grid, 2));
  ASSERT_TRUE(grid.transpose());
  ASSERT_TRUE(byRows.boxFilterRowsFrom(grid, 2));
  ASSERT_TRUE(byRows.transpose());
  EXPECT_EQ(rowsOf(byColumns), rowsOf(byRows));
  EXPECT_EQ(byColumns.height(), 7);
}

}  // namespace quorel
