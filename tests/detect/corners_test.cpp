#include "detect/corners.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "detect/angles.h"

namespace quorel {

namespace {

// A line through (x, y) at `degrees`, as the tile stage would fit it.
LineFit lineAt(float x, float y, float degrees) {
  const float t = degrees * kPiF / 180;
  LineFit l;
  for (int i = -20; i <= 20; ++i) l.points.push_back({x + i * std::cos(t), y + i * std::sin(t)});
  l.fit();
  return l;
}

// 20 x 20 grey image: quadrant pattern of an X-corner at (9.5, 9.5), or a
// straight edge.
std::vector<float> quadrants(bool corner) {
  std::vector<float> g(400);
  for (int r = 0; r < 20; ++r)
    for (int c = 0; c < 20; ++c) g[r * 20 + c] = (corner ? ((r < 10) != (c < 10)) : c >= 10) ? 200.0f : 20.0f;
  return g;
}

}  // namespace

TEST(AnglesTest, Helpers) {
  EXPECT_NEAR(foldAngle(-0.5f), kPiF - 0.5f, 1e-5);
  EXPECT_NEAR(foldAngle(3.5f), 3.5f - kPiF, 1e-5);
  EXPECT_NEAR(signedAngleDiff(kPiF - 0.1f), -0.1f, 1e-5);
  EXPECT_NEAR(lineAngleDiff(-kPiF + 0.2f), 0.2f, 1e-5);
  const Imath::V2f sum = alignedAdd({1, 0}, {-1, 0.1f});
  EXPECT_FLOAT_EQ(sum.x, 2);
  EXPECT_FLOAT_EQ(sum.y, -0.1f);
}

TEST(CornersTest, CrossingsNeedMoreThanFortyFiveDegrees) {
  struct Case {
    float degrees;
    std::size_t clusters;
  };
  for (const Case& c : {Case{45, 0}, Case{46, 1}, Case{90, 1}, Case{0, 0}}) {
    std::vector<CornerCluster> clusters;
    crossTileSegments({lineAt(10, 10, 0), lineAt(10, 10, c.degrees)}, clusters);
    EXPECT_EQ(clusters.size(), c.clusters) << c.degrees;
    if (!clusters.empty()) {
      EXPECT_NEAR(clusters[0].position().x, 10, 1e-3);
      EXPECT_NEAR(clusters[0].position().y, 10, 1e-3);
    }
  }
}

TEST(CornersTest, MergingByDistanceAndDirection) {
  struct Case {
    float dx;      // offset of the second crossing
    float turn;    // degrees the second crossing's lines are turned
    bool swapped;  // second crossing lists its lines the other way round
    std::size_t clusters;
  };
  const Case cases[] = {
      {5.9f, 0, false, 1}, {6.0f, 0, false, 2}, {3, 30, false, 2}, {3, 20, false, 1}, {3, 0, true, 1}};
  for (const Case& c : cases) {
    std::vector<CornerCluster> clusters;
    crossTileSegments({lineAt(10, 10, 10), lineAt(10, 10, 100)}, clusters);
    std::vector<LineFit> second = {lineAt(10 + c.dx, 10, 10 + c.turn), lineAt(10 + c.dx, 10, 100 + c.turn)};
    if (c.swapped) std::swap(second[0], second[1]);
    crossTileSegments(second, clusters);
    ASSERT_EQ(clusters.size(), c.clusters) << c.dx << " " << c.turn;
    if (c.clusters == 1) {
      EXPECT_EQ(clusters[0].count, 2);
      // dir1 keeps collecting the 10-degree edge.
      EXPECT_LT(lineAngleDiff(angleOf(clusters[0].dir1) - 10 * kPiF / 180), 0.2f);
    }
  }
}

TEST(CornersTest, XCornerTest) {
  const std::vector<float> corner = quadrants(true), edge = quadrants(false);
  const GrayView cornerView{corner.data(), 20, 20}, edgeView{edge.data(), 20, 20};
  EXPECT_TRUE(isXCorner(9.5f, 9.5f, 0, cornerView));
  EXPECT_TRUE(isXCorner(9.5f, 9.5f, kPiF / 2, cornerView));
  EXPECT_FALSE(isXCorner(9.5f, 9.5f, 0, edgeView));
  EXPECT_FALSE(isXCorner(1, 1, 0, cornerView));  // samples off the image count as 0
  EXPECT_FALSE(isXCorner(NAN, 9.5f, 0, cornerView));
  EXPECT_FALSE(isXCorner(9.5f, 9.5f, NAN, cornerView));
}

TEST(CornersTest, BlockMeanBounds) {
  std::vector<float> g(16, 8.0f);
  const GrayView v{g.data(), 4, 4};
  struct Case {
    float row, col, value;
  };
  for (const Case& c :
       {Case{2, 2, 8}, Case{2.5f, 0, 0}, Case{0, 2.1f, 0}, Case{-0.1f, 1, 0}, Case{NAN, 1, 0}, Case{1, INFINITY, 0}})
    EXPECT_EQ(v.blockMean(c.row, c.col), c.value) << c.row << "," << c.col;
}

TEST(CornersTest, AcceptAndOrderDirections) {
  const std::vector<float> corner = quadrants(true);
  const GrayView view{corner.data(), 20, 20};
  std::vector<CornerCluster> clusters;
  // An X-corner whose lines are listed in both orders, and a crossing on flat grey.
  crossTileSegments({lineAt(9.5f, 9.5f, 0), lineAt(9.5f, 9.5f, 90)}, clusters);
  std::vector<CornerCluster> other;
  crossTileSegments({lineAt(15.5f, 3, 90), lineAt(15.5f, 3, 0)}, other);
  clusters.insert(clusters.end(), other.begin(), other.end());
  std::vector<Imath::V2f> points;
  acceptCorners(clusters, points, view);
  ASSERT_EQ(clusters.size(), 1u);
  ASSERT_EQ(points.size(), 1u);
  EXPECT_NEAR(points[0].x, 9.5f, 1e-3);

  std::vector<CornerCluster> two;
  crossTileSegments({lineAt(5, 5, 10), lineAt(5, 5, 95)}, two);
  crossTileSegments({lineAt(50, 50, 96), lineAt(50, 50, 11)}, two);
  ASSERT_EQ(two.size(), 2u);
  orderDirections(two);
  EXPECT_LT(lineAngleDiff(angleOf(two[0].dir1) - angleOf(two[1].dir1)), 0.1f);
  EXPECT_LT(lineAngleDiff(angleOf(two[0].dir2) - angleOf(two[1].dir2)), 0.1f);
}

TEST(CornersTest, ASlantedCornerIsSampledAlongItsBisectors) {
  // A corner seen at a slant: its edges cross at well under 90 degrees.
  // Samples 45 degrees off either edge fall on the blur of the other edge;
  // along the bisectors they lie inside the cells. The same lines on a plain
  // step (one edge, no corner) are still refused.
  struct Case {
    float at, degrees;  // the corner at (at, at); the second edge's angle from the first
    float blur;         // px: the side of the window over which the optics spread a point
  };
  constexpr int kSide = 32;
  for (const Case& c : {Case{15.5f, 46, 2}, Case{15, 50, 2}, Case{15.25f, 60, 3}, Case{15.25f, 64, 3}}) {
    const float t = c.degrees * kPiF / 180;
    std::vector<float> corner(kSide * kSide), step(kSide * kSide);
    for (int r = 0; r < kSide; ++r)
      for (int col = 0; col < kSide; ++col) {
        // The share of light in the blur window about the pixel, 16 x 16 samples.
        float inCorner = 0, inStep = 0;
        for (int i = 0; i < 256; ++i) {
          const auto offset = [&](int k) { return (static_cast<float>(k) + 0.5f) * c.blur / 16 - c.blur / 2; };
          const float x = static_cast<float>(col) + offset(i % 16) - c.at;
          const float y = static_cast<float>(r) + offset(i / 16) - c.at;
          const bool below = y > 0, right = x * std::sin(t) - y * std::cos(t) > 0;
          inCorner += below != right ? 1.0f / 256 : 0;
          inStep += below ? 1.0f / 256 : 0;
        }
        corner[r * kSide + col] = 40 + 180 * inCorner;
        step[r * kSide + col] = 40 + 180 * inStep;
      }
    const GrayView cornerView{corner.data(), kSide, kSide}, stepView{step.data(), kSide, kSide};
    // The premise: the test along either edge refuses the corner.
    ASSERT_FALSE(isXCorner(c.at, c.at, 0, cornerView)) << c.degrees;
    ASSERT_FALSE(isXCorner(c.at, c.at, t, cornerView)) << c.degrees;

    std::vector<CornerCluster> clusters;
    crossTileSegments({lineAt(c.at, c.at, 0), lineAt(c.at, c.at, c.degrees)}, clusters);
    ASSERT_EQ(clusters.size(), 1u);
    std::vector<CornerCluster> onStep = clusters;
    std::vector<Imath::V2f> points;
    acceptCorners(clusters, points, cornerView);
    EXPECT_EQ(points.size(), 1u) << c.at << " " << c.degrees;
    acceptCorners(onStep, points, stepView);
    EXPECT_TRUE(points.empty()) << c.at << " " << c.degrees;
  }
}

TEST(EdgePixelsTest, TilesHoldExactlyTheirEdgePixels) {
  // A 61 x 37 map with scattered edge pixels, whole rows of them and empty
  // rows; windows aligned to the tile step and not, clipped at every side,
  // empty and reversed: each gets what a scan of the map gives, in order.
  cImage<float> edges(37, 61);
  for (int y = 0; y < 37; ++y)
    for (int x = 0; x < 61; ++x)
      if (y == 5 || (y != 9 && (x * 7 + y * 13) % 11 < 3)) *edges.address(y, x) = 255;
  *edges.address(20, 30) = 100;  // not above the edge value
  EdgePixels pixels;
  pixels.collect(edges);
  const int windows[][4] = {{0, 0, 48, 48},     {24, 0, 72, 48},  {48, 24, 96, 72}, {-24, -24, 24, 24},
                            {7, 3, 31, 29},     {23, 5, 25, 6},   {59, 0, 61, 37},  {60, 10, 80, 20},
                            {30, 9, 40, 10},    {10, 10, 10, 20}, {40, 4, 20, 30},  {-5, -5, 70, 50},
                            {61, 0, 100, 37}};
  for (const auto& w : windows) {
    std::vector<Imath::V2f> want, got;
    for (int y = std::max(w[1], 0); y < std::min(w[3], 37); ++y)
      for (int x = std::max(w[0], 0); x < std::min(w[2], 61); ++x)
        if (*edges.address(y, x) > 100) want.push_back({static_cast<float>(x), static_cast<float>(y)});
    pixels.appendTile(w[0], w[1], w[2], w[3], got);
    EXPECT_EQ(got, want) << w[0] << "," << w[1] << " .. " << w[2] << "," << w[3];
  }
}

}  // namespace quorel
