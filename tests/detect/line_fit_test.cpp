#include "detect/line_fit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "detect/corners.h"
#include "detect/projection_lines.h"
#include "quorel/numbers.h"
#include "support/thrown.h"

namespace quorel {

namespace {

LineFit lineThrough(std::vector<Imath::V2f> points) {
  LineFit l;
  l.points = std::move(points);
  return l;
}

std::vector<Imath::V2f> spaced(int count, float spacing, float y = 0) {
  std::vector<Imath::V2f> p;
  for (int i = 0; i < count; ++i) p.push_back({i * spacing, y});
  return p;
}

}  // namespace

TEST(LineFitTest, LeastSquaresCoefficients) {
  struct Case {
    std::vector<Imath::V2f> points;
    float a, b, c;
  };
  const Case cases[] = {
      {{{0, 0}, {1, 1}, {2, 2}}, 1, -1, 0},
      {{{0, 5}, {1, 5}, {2, 5}}, 0, 1, -5},
      {{{3, 0}, {3, 1}, {3, 2}}, 1, 0, -3},                      // vertical: the other regression form
      {{{300, 10}, {301, 60}, {302, 110}}, 1, -0.02f, -299.8f},  // steep, far from the origin
      {{{0, 0}, {2, -1}, {4, -2}}, 0.5f, 1, 0},
  };
  for (const Case& c : cases) {
    LineFit l = lineThrough(c.points);
    l.leastSquares();
    EXPECT_NEAR(l.a, c.a, 1e-4) << c.points[0].x << "," << c.points[0].y;
    EXPECT_NEAR(l.b, c.b, 1e-4);
    EXPECT_NEAR(l.c, c.c, 1e-3);
    EXPECT_EQ(std::fmax(std::fabs(l.a), std::fabs(l.b)), 1.0f);
    EXPECT_NEAR(l.norm2, l.a * l.a + l.b * l.b, 1e-6);
    for (const Imath::V2f& p : c.points) EXPECT_LT(l.scaledDistance(p.x, p.y) / l.norm, 1e-3);
  }
}

TEST(LineFitTest, FitEndpointsAreExtremeDataPoints) {
  LineFit l = lineThrough({{0, 0}, {10, 0.5f}, {5, 0.2f}});
  l.fit();
  EXPECT_EQ(l.x1, 0);
  EXPECT_EQ(l.y1, 0);
  EXPECT_EQ(l.x2, 10);
  EXPECT_EQ(l.y2, 0.5f);
}

TEST(LineFitTest, KeepLongRuns) {
  struct Case {
    std::vector<Imath::V2f> points;
    std::size_t kept;
  };
  std::vector<Imath::V2f> holed = spaced(20, 1);
  for (Imath::V2f p : spaced(20, 1)) holed.push_back({p.x + 24, 0});  // a 5 px step after the 20th
  const Case cases[] = {{spaced(40, 1), 40}, {holed, 0}, {spaced(31, 1), 31}, {spaced(30, 1), 0}};
  for (const Case& c : cases) {
    LineFit l = lineThrough(c.points);
    l.keepLongRuns(4.6f, 30);
    EXPECT_EQ(l.size(), c.kept) << c.points.size();
  }
}

TEST(LineFitTest, SortAlongLineOrdersFromEndpointOne) {
  LineFit l = lineThrough({{5, 5}, {0, 0}, {9, 9}, {2, 2}});
  l.sortAlongLine();
  ASSERT_EQ(l.size(), 4u);
  for (std::size_t i = 1; i < l.size(); ++i)
    EXPECT_GT(std::fabs(l.points[i].x - l.x1), std::fabs(l.points[i - 1].x - l.x1));
}

TEST(LineFitTest, ReorderedRefitMatchesAFullFit) {
  // Edge pixels along a slanted line, fitted, then reordered: the refit
  // that keeps the coefficients (exact sums, summed as integers) must give
  // what a full fit in double gives, to the bit, endpoints included (they
  // depend on the order). Float points take the full fit.
  for (const bool integers : {true, false}) {
    LineFit l;
    l.exactSums = integers;
    const float offset = integers ? 0 : 0.3f;
    for (int x = 0; x < 40; ++x) l.points.push_back({static_cast<float>(x) + offset, std::round(0.37f * x)});
    // (0, 0), (1, 0) and (0, 1) project into one unit at the low end: the
    // first of them in order becomes endpoint one.
    l.points.push_back({offset, 1});
    l.fit();
    for (const int shift : {1, 7, 20, 39}) {
      std::rotate(l.points.begin(), l.points.begin() + shift, l.points.end());
      LineFit full = l;
      full.exactSums = false;  // sums in double, in order
      full.fit();
      l.refitReordered();
      for (const auto& [got, want] : {std::pair{l.a, full.a}, {l.b, full.b}, {l.c, full.c}, {l.norm, full.norm},
                                      {l.x1, full.x1}, {l.y1, full.y1}, {l.x2, full.x2}, {l.y2, full.y2}})
        EXPECT_EQ(got, want) << integers << " shift " << shift;
    }
  }
}

TEST(LineFitTest, SortingKeepsTiesInTheirOrder) {
  // (4, 3) and (3, 4) lie 5 from endpoint one at (0, 0), and so do (5, 0)
  // and (0, 5): equal distances keep the order they had.
  LineFit l = lineThrough({{0, 0}, {3, 4}, {9, 9}, {4, 3}, {0, 5}, {5, 0}, {1, 1}});
  l.fit();
  ASSERT_EQ(l.x1, 0);
  ASSERT_EQ(l.y1, 0);
  l.sortFitted();
  const std::vector<Imath::V2f> want = {{0, 0}, {1, 1}, {3, 4}, {4, 3}, {0, 5}, {5, 0}, {9, 9}};
  EXPECT_EQ(l.points, want);
  l.sortFitted();  // already in order: nothing moves
  EXPECT_EQ(l.points, want);
}

TEST(ProjectionLinesTest, HorizontalLineIsFoundWithAllItsPoints) {
  ProjectionHistogram h(10, 20);
  std::vector<LineFit> lines;
  findLinesByProjection(h, lines, spaced(50, 1, 10), 35, 30, 5.6f);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].a, 0);
  EXPECT_EQ(lines[0].b, 1);
  EXPECT_NEAR(lines[0].c, -10, 1e-4);
  ASSERT_EQ(lines[0].size(), 50u);
  EXPECT_EQ(lines[0].points.front().x, 49);  // the direction is (-1, 0)
  EXPECT_EQ(lines[0].points.back().x, 0);
}

TEST(ProjectionLinesTest, TooFewPointsGiveNothingAndNaNRaises) {
  ProjectionHistogram h(10, 20);
  std::vector<LineFit> lines;
  findLinesByProjection(h, lines, spaced(34, 1, 10), 35, 30, 5.6f);
  EXPECT_TRUE(lines.empty());
  std::vector<Imath::V2f> bad = spaced(50, 1, 10);
  bad[7].x = NAN;
  EXPECT_EQ(thrownAs<NumericFailure>([&] { findLinesByProjection(h, lines, bad, 35, 30, 5.6f); }), "error index");
}

TEST(LineFitTest, FitAtEveryAngle) {
  // Lines through (300, 200) at 0..180 degrees in 5 degree steps, points
  // slightly off the line: the fitted direction is right for every angle,
  // vertical included.
  for (int degrees = 0; degrees <= 180; degrees += 5) {
    const double t = degrees * kPi / 180;
    LineFit l;
    for (int i = -25; i <= 25; ++i) {
      const double wobble = i % 2 == 0 ? 0.2 : -0.2;  // no trend along the line
      l.points.push_back({static_cast<float>(300 + i * std::cos(t) - wobble * std::sin(t)),
                          static_cast<float>(200 + i * std::sin(t) + wobble * std::cos(t))});
    }
    l.fit();
    EXPECT_LT(std::fabs(std::remainder(l.direction() - t, kPi)), 0.005) << degrees;
    EXPECT_LT(l.scaledDistance(300, 200) / l.norm, 0.05) << degrees;
  }
}

TEST(ProjectionLinesTest, TileCornerSegmentsAtEveryAngle) {
  // Two one-pixel edge lines crossing at right angles in the middle of a
  // tile, turned through 0..180 degrees in 5 degree steps: each drawn line is
  // found, and every segment runs along one of them. (A line may come out of
  // two neighbouring histogram peaks; its crossings then fall on the same
  // corner cluster.)
  for (int degrees = 0; degrees <= 180; degrees += 5) {
    const double t = degrees * kPi / 180;
    cImage<float> edges(48, 48);
    for (double angle : {t, t + kPi / 2})
      for (double s = -30; s <= 30; s += 0.25) {
        const long x = std::lround(23.5 + s * std::cos(angle)), y = std::lround(23.5 + s * std::sin(angle));
        if (x >= 0 && x < 48 && y >= 0 && y < 48) *edges.address(static_cast<int>(y), static_cast<int>(x)) = 255;
      }
    TileWork work;
    std::vector<LineFit> segments;
    EdgePixels pixels;
    pixels.collect(edges);
    findTileSegments(pixels, 0, 0, work, segments);
    auto along = [&](const LineFit& s, double angle) {
      return std::fabs(std::remainder(s.direction() - angle, kPi)) < 0.03 &&
             s.scaledDistance(23.5f, 23.5f) / s.norm < 1.0f;
    };
    for (double angle : {t, t + kPi / 2}) {
      int found = 0;
      for (const LineFit& s : segments) found += along(s, angle);
      EXPECT_GE(found, 1) << degrees << " degrees, line at " << angle * 180 / kPi;
    }
    for (const LineFit& s : segments) EXPECT_TRUE(along(s, t) || along(s, t + kPi / 2)) << degrees << " degrees";
  }
}

TEST(ProjectionLinesTest, ATileMostlyOfEdgePixelsHasNoSegments) {
  // Two crossing edge lines, and edge pixels filled in beside them up to a
  // total: at a quarter of the tile's pixels the lines are found, one pixel
  // more and the tile counts as texture. The tile of a 40 px wide map is
  // clipped to 40 x 48, so its quarter is 480.
  struct Case {
    int width, total;
    bool segments;
  };
  for (const Case& c : {Case{48, 576, true}, Case{48, 577, false}, Case{40, 480, true}, Case{40, 481, false}}) {
    cImage<float> edges(48, c.width);
    int count = 0;
    const auto mark = [&](int y, int x) {
      if (*edges.address(y, x) == 0) ++count;
      *edges.address(y, x) = 255;
    };
    for (int x = 0; x < c.width; ++x) mark(23, x);
    for (int y = 0; y < 48; ++y) mark(y, 10);
    for (int y = 0; y < 48 && count < c.total; ++y)
      for (int x = 24; x < c.width && count < c.total; ++x)
        if (std::abs(y - 23) > 2) mark(y, x);
    ASSERT_EQ(count, c.total);
    EdgePixels pixels;
    pixels.collect(edges);
    TileWork work;
    std::vector<LineFit> segments;
    findTileSegments(pixels, 0, 0, work, segments);
    EXPECT_EQ(!segments.empty(), c.segments) << c.width << " x 48, " << c.total << " edge pixels";
  }
}

}  // namespace quorel
