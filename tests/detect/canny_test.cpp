#include "detect/canny.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "support/thrown.h"

namespace quorel {

namespace {

constexpr int kRows = 30, kCols = 32, kStep = 12;  // the step starts at column kStep

using Painter = std::function<float(int row, int col)>;

template <class T>
void paint(cImage<T>& image, const Painter& value) {
  image.setSize(kRows, kCols);
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kCols; ++c) *image.address(r, c) = static_cast<T>(value(r, c));
}

Painter verticalStep(float from, float to) {
  return [=](int, int c) { return c < kStep ? from : to; };
}

// Edge maps of both variants; they must agree where nothing wraps.
cImage<float> edgesOf(const Painter& value, double low, double high) {
  cImage<float> src, dst(kRows, kCols);
  cImage<short> src16, dst16(kRows, kCols);
  paint(src, value);
  paint(src16, value);
  canny(src, dst, low, high, 3);
  canny16(src16, dst16, low, high, 3);
  for (int i = 0; i < kRows * kCols; ++i) EXPECT_EQ(dst.dataPtr()[i], dst16.dataPtr()[i]) << "pixel " << i;
  return dst;
}

int edgeCount(const cImage<float>& edges, int firstRow, int lastRow, int firstCol, int lastCol) {
  int n = 0;
  for (int r = firstRow; r <= lastRow; ++r)
    for (int c = firstCol; c <= lastCol; ++c) {
      const float v = *edges.address(r, c);
      EXPECT_TRUE(v == 0 || v == 255);
      n += v == 255;
    }
  return n;
}

}  // namespace

TEST(CannyTest, StepsAgainstThresholds) {
  // Magnitude at a step of height v is 4v in both columns beside it; only the
  // column before the step is a maximum (ties go to the first pixel).
  struct Case {
    double low, high;
    float step;
    bool edge;
  };
  const Case cases[] = {
      {400, 900, 100, false},     // 400 is not above low
      {400, 900, 255, true},      // 1020 > high
      {900, 400, 255, true},      // thresholds are ordered
      {400, 900.9, 225, false},   // 900 is not above floor(900.9)
      {400, 899.9, 225, true},    // 900 > floor(899.9)
      {399.7, 399.9, 100, true},  // 400 > 399
      {400.2, 400.5, 100, false},
  };
  for (const Case& c : cases) {
    const cImage<float> edges = edgesOf(verticalStep(0, c.step), c.low, c.high);
    const int interiorRows = kRows - 8;
    EXPECT_EQ(edgeCount(edges, 4, kRows - 5, kStep - 1, kStep - 1), c.edge ? interiorRows : 0)
        << c.low << "/" << c.high << " step " << c.step;
    // Nothing else inside the band-free interior.
    EXPECT_EQ(edgeCount(edges, 4, kRows - 5, 3, kStep - 2) + edgeCount(edges, 4, kRows - 5, kStep, kCols - 5), 0);
  }
}

TEST(CannyTest, StepToHundredGivesNoEdgesAnywhere) {
  EXPECT_EQ(edgeCount(edgesOf(verticalStep(0, 100), 400, 900), 0, kRows - 1, 0, kCols - 1), 0);
}

TEST(CannyTest, UniformImageHasEdgesOnlyInTheBorderBand) {
  // Magnitude 0 inside, 4v in the band, 2v in its corners.
  EXPECT_EQ(edgeCount(edgesOf([](int, int) { return 100.0f; }, 400, 900), 0, kRows - 1, 0, kCols - 1), 0);
  const cImage<float> bright = edgesOf([](int, int) { return 255.0f; }, 400, 900);
  EXPECT_EQ(edgeCount(bright, 4, kRows - 5, 4, kCols - 5), 0);
  EXPECT_GT(edgeCount(bright, 0, 2, 0, kCols - 1), 0);
  EXPECT_GT(edgeCount(bright, 0, kRows - 1, 0, 2), 0);
}

TEST(CannyTest, StepIsFoundAtEveryColumn) {
  // A row is searched eight pixels at a time, then pixel by pixel to its
  // end: a step anywhere in a row of 37 gives its edge in the column before
  // it and nothing else inside the band.
  constexpr int kWidth = 37;
  for (int step = 4; step <= kWidth - 4; ++step) {
    cImage<float> src(kRows, kWidth), dst(kRows, kWidth);
    for (int r = 0; r < kRows; ++r)
      for (int c = 0; c < kWidth; ++c) *src.address(r, c) = c < step ? 0.0f : 255.0f;
    canny(src, dst, 400, 900, 3);
    for (int r = 4; r < kRows - 4; ++r)
      for (int c = 3; c < kWidth - 3; ++c)
        ASSERT_EQ(*dst.address(r, c), c == step - 1 ? 255 : 0) << step << " " << r << "," << c;
  }
}

TEST(CannyTest, WeakLineSurvivesOnlyWhenItTouchesASeed) {
  // Rows 4..13 strong (1020), rows 14..25 weak (600, between the thresholds).
  const Painter joined = [](int r, int c) { return c < kStep ? 0.0f : (r < 14 ? 255.0f : 150.0f); };
  const Painter alone = [](int, int c) { return c < kStep ? 0.0f : 150.0f; };
  EXPECT_EQ(edgeCount(edgesOf(joined, 400, 900), 16, 25, kStep - 1, kStep - 1), 10);
  EXPECT_EQ(edgeCount(edgesOf(alone, 400, 900), 0, kRows - 1, 0, kCols - 1), 0);
}

TEST(CannyTest, DiagonalEdgeIsThin) {
  // A diagonal step: every interior row has exactly one edge pixel near the diagonal.
  const cImage<float> edges = edgesOf([](int r, int c) { return c > r ? 255.0f : 0.0f; }, 400, 900);
  for (int r = 6; r < kRows - 6; ++r) {
    EXPECT_GE(edgeCount(edges, r, r, 3, kCols - 4), 1) << r;
    EXPECT_LE(edgeCount(edges, r, r, 3, kCols - 4), 2) << r;
    EXPECT_EQ(edgeCount(edges, r, r, 3, r - 2) + edgeCount(edges, r, r, r + 3, kCols - 4), 0) << r;
  }
}

TEST(CannyTest, EdgeColumnsListTheEdgeMapsPixels) {
  // Widths around the eight pixels read at once; crossing steps and a ramp
  // give edges in runs and alone, at the first and last columns too.
  for (int width : {32, 37, 8, 5, 64, 1}) {
    cImage<float> src(kRows, width), dst(kRows, width);
    for (int r = 0; r < kRows; ++r)
      for (int c = 0; c < width; ++c)
        *src.address(r, c) = static_cast<float>(((c / 3 + r / 4) % 2) * 200 + ((c * 7 + r * 3) % 11) * 9);
    CannyWork<float> work;
    canny(src, dst, 200, 500, 3, work);
    std::vector<int> rowStart, columns;
    cannyEdgeColumns(work, rowStart, columns);
    ASSERT_EQ(rowStart.size(), static_cast<std::size_t>(kRows) + 1) << width;
    std::vector<int> expected;
    for (int r = 0; r < kRows; ++r) {
      for (int c = 0; c < width; ++c)
        if (*dst.address(r, c) == 255) expected.push_back(c);
      ASSERT_EQ(rowStart[r + 1], static_cast<int>(expected.size())) << width << " row " << r;
    }
    EXPECT_EQ(columns, expected) << width;
    EXPECT_GT(expected.size(), 0u) << width;
  }
}

TEST(CannyTest, NanThresholdRaises) {
  cImage<float> src(10, 10), dst(10, 10);
  for (int aperture : {3, 5, 7}) EXPECT_EQ(thrown([&] { canny(src, dst, 400, 900, aperture); }), "<nothing thrown>");
  EXPECT_EQ(thrown([&] { canny(src, dst, NAN, 900, 3); }), "canny: threshold is not a number");
}

// A bad aperture or destination is the caller's bug: it stops the program
// instead of passing for a frame without edges.
TEST(CannyDeathTest, BadApertureOrDestinationAsserts) {
  cImage<float> src(10, 10), dst(10, 10), small(5, 5);
  for (int aperture : {4, 1, 9, -3}) EXPECT_DEATH(canny(src, dst, 400, 900, aperture), "aperture") << aperture;
  EXPECT_DEATH(canny(src, small, 400, 900, 3), "dst.width\\(\\) == src.width\\(\\)");
  cImage<short> src16(10, 10), dst16(10, 10);
  EXPECT_DEATH(canny16(src16, dst16, 50, 300, 4), "aperture");
}

}  // namespace quorel
