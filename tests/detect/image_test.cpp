/*
 * Checks cImage storage and arithmetic: aligned allocation, when setSize and create keep or clear
 * the buffer, and the accessor conventions. It also covers transpose, flip and mirror across odd
 * sizes, and scalar and element-wise arithmetic, including integer division, division by zero and
 * 16-bit wrap-around. An image without data refuses every operation and reports 0 for its extremes
 * and its sum.
 */
#include "detect/image.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace quorel {

namespace {

// Writes 1, 2, 3 ... in memory order through dataPtr, so the expected values of memory-order
// operations can be worked out from the index.
template <class T>
void fillCounting(cImage<T>& image) {
  for (int64_t i = 0; i < image.size(); ++i) image.dataPtr()[i] = static_cast<T>(i + 1);
}

}  // namespace

TEST(ImageTest, EmptyImageDoesNothing) {
  cImage<float> empty;
  EXPECT_FALSE(empty.isValid());
  EXPECT_EQ(empty.maxValue(), 0);
  EXPECT_EQ(empty.minValue(), 0);
  EXPECT_EQ(empty.sum(), 0);
  EXPECT_FALSE(empty.transpose());
  EXPECT_FALSE(empty.flipVertical());
  EXPECT_FALSE(empty.mirrorRows());
  empty *= 2.0f;
  empty += 1.0f;
  EXPECT_FALSE(empty.isValid());
}

TEST(ImageTest, SetSizeKeepsBufferOfSameSizeAndClearsIt) {
  cImage<int> image(3, 4);
  ASSERT_TRUE(image.isValid());
  EXPECT_EQ(image.width(), 4);
  EXPECT_EQ(image.height(), 3);
  // The buffer starts on a 32-byte boundary.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(image.dataPtr()) % 32, 0u);
  fillCounting(image);
  int* before = image.dataPtr();
  // At the same size, setSize keeps the pointer but clears the contents to 0.
  ASSERT_TRUE(image.setSize(3, 4));
  EXPECT_EQ(image.dataPtr(), before);
  EXPECT_EQ(image.maxValue(), 0);
  EXPECT_EQ(image.minValue(), 0);
}

TEST(ImageTest, CreateWithSameSizeKeepsContents) {
  cImage<short> image(2, 5);
  fillCounting(image);
  ASSERT_TRUE(image.create(2, 5));
  // 1 + 2 + ... + 10 = 55, so create at the same 2 x 5 kept the values; the new shape below comes
  // back zeroed.
  EXPECT_EQ(image.sum(), 55);
  ASSERT_TRUE(image.create(5, 3));
  EXPECT_EQ(image.sum(), 0);
}

TEST(ImageTest, RefusedSizesLeaveNoDataAndALaterSetSizeAllocates) {
  cImage<float> image;
  EXPECT_FALSE(image.setSize(-1, 4));
  EXPECT_FALSE(image.isValid());
  EXPECT_FALSE(image.setSize(1 << 20, 1 << 20));  // 2^40 elements: over the limit
  EXPECT_FALSE(image.isValid());
  // Same requested size as stored, but no buffer: it must allocate now.
  cImage<float> failed(4, 4);
  // release drops the buffer while the stored size remains, so setSize must not treat an equal
  // size as nothing to do.
  failed.release();
  ASSERT_TRUE(failed.setSize(4, 4));
  EXPECT_TRUE(failed.isValid());
  EXPECT_EQ(failed.sum(), 0);
}

TEST(ImageTest, CopyConstructorCopiesSource) {
  const float src[6] = {1, 2, 3, 4, 5, 6};
  cImage<float> image(2, 3, src);
  // address takes (row, column): row 1, column 2 of the row-major source is 6.
  EXPECT_EQ(*image.address(1, 2), 6);
  EXPECT_EQ(*image(2, 1), 6);  // (x, y)
  EXPECT_EQ(image[1][0], 4);
  // addressWrapped wraps both indices, so -1, -1 reaches the last element; addressWrapRow wraps
  // only the row, so -1 reaches row 1.
  EXPECT_EQ(*image.addressWrapped(-1, -1), 6);
  EXPECT_EQ(*image.addressWrapRow(-1, 0), 4);
}

TEST(ImageTest, TransposeMovesEveryElementAcrossTiles) {
  // Sizes that are not multiples of the 8 x 8 tile.
  for (auto [rows, cols] : {std::pair{3, 5}, std::pair{13, 19}, std::pair{1, 9}, std::pair{16, 8}}) {
    cImage<int> image(rows, cols);
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c) *image.address(r, c) = r * 1000 + c;
    // A second transpose must restore the original layout.
    ASSERT_TRUE(image.transpose());
    ASSERT_EQ(image.height(), cols);
    ASSERT_EQ(image.width(), rows);
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c) ASSERT_EQ(*image.address(c, r), r * 1000 + c) << rows << "x" << cols;
    ASSERT_TRUE(image.transpose());
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c) ASSERT_EQ(*image.address(r, c), r * 1000 + c);
  }
}

TEST(ImageTest, FlipAndMirror) {
  const int src[6] = {1, 2, 3, 4, 5, 6};
  cImage<int> image(2, 3, src);
  // The rows swap places, giving 4 5 6 over 1 2 3.
  ASSERT_TRUE(image.flipVertical());
  EXPECT_EQ(image[0][0], 4);
  EXPECT_EQ(image[1][2], 3);
  // Each row is reversed, giving 6 5 4 over 3 2 1.
  ASSERT_TRUE(image.mirrorRows());
  EXPECT_EQ(image[0][0], 6);
  EXPECT_EQ(image[1][2], 1);
}

TEST(ImageTest, ScalarArithmetic) {
  cImage<float> f(2, 2);
  f = 3.0f;
  // 7.5 in each of four cells sums to 30, and (7.5 - 1) / 2 = 3.25.
  f *= 2.5f;
  EXPECT_FLOAT_EQ(f.sum(), 30.0f);
  f -= 1.0f;
  f /= 2.0f;
  EXPECT_FLOAT_EQ(f.maxValue(), 3.25f);

  cImage<int> i(1, 3);
  i = 7;
  i /= 2;  // integer division
  // 7 / 2 = 3 in each of three cells, giving 9.
  EXPECT_EQ(i.sum(), 9);
  i /= 0;  // stays, rather than trapping
  EXPECT_EQ(i.sum(), 9);

  cImage<short> s(1, 2);
  s = 32767;
  s += 1;  // 16-bit wrap-around
  EXPECT_EQ(s.minValue(), -32768);
}

TEST(ImageTest, ElementWiseUsesMemoryOrderAndNeedsEqualCounts) {
  cImage<int> a(2, 6), b(3, 4), c(2, 2);
  fillCounting(a);
  fillCounting(b);
  a -= b;  // 12 elements each: combined in memory order
  EXPECT_EQ(a.maxValue(), 0);
  EXPECT_EQ(a.minValue(), 0);
  fillCounting(a);
  // Both images hold 1 .. 12 in memory order, so the last element of a becomes 12 x 12 = 144.
  a *= b;
  EXPECT_EQ(a[1][5], 144);
  c = 1;
  a += c;  // different counts: nothing happens
  EXPECT_EQ(a[1][5], 144);
}

}  // namespace quorel
