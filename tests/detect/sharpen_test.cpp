#include "detect/sharpen.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quorel {

namespace {

constexpr int kRows = 20, kCols = 80;

// A vertical step from 60 to 220 at x = 40, blurred by a Gaussian of `blur` px.
cImage<float> softStep(double blur) {
  cImage<float> image(kRows, kCols);
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kCols; ++c)
      *image.address(r, c) = static_cast<float>(140 + 80 * std::erf((c + 0.5 - 40) / (blur * std::sqrt(2.0))));
  return image;
}

float steepest(const cImage<float>& image, int row) {
  float most = 0;
  for (int c = 1; c < kCols; ++c) most = std::max(most, *image.address(row, c) - *image.address(row, c - 1));
  return most;
}

}  // namespace

TEST(UnsharpMask, SteepensASoftStepAboutItsMiddle) {
  const cImage<float> soft = softStep(2);
  cImage<float> sharp;
  std::vector<float> scratch;
  unsharpMask(soft, sharp, 2, 2, scratch);
  ASSERT_EQ(sharp.width(), kCols);
  ASSERT_EQ(sharp.height(), kRows);
  for (int row : {0, kRows / 2, kRows - 1}) {  // the border rows repeat outward: no darkening at the edges
    // (1 + 2) / 2 - 2 / sqrt(8) = 0.79 against 1 / 2: the slope grows by 1.59.
    EXPECT_GT(steepest(sharp, row), 1.55f * steepest(soft, row)) << row;
    // Symmetric about the step: the middle stays where it was.
    EXPECT_NEAR(*sharp.address(row, 39) + *sharp.address(row, 40), 280, 1e-3) << row;
    // Far from the step nothing changes.
    EXPECT_NEAR(*sharp.address(row, 5), *soft.address(row, 5), 1e-3) << row;
    EXPECT_NEAR(*sharp.address(row, kCols - 1), *soft.address(row, kCols - 1), 1e-3) << row;
  }
}

TEST(UnsharpMask, FlatImageStaysFlat) {
  cImage<float> flat(kRows, kCols);
  flat = 93.0f;
  cImage<float> sharp;
  std::vector<float> scratch;
  unsharpMask(flat, sharp, 1.5f, 3, scratch);
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kCols; ++c) ASSERT_NEAR(*sharp.address(r, c), 93.0f, 1e-3) << r << " " << c;
}

}  // namespace quorel
