#include "detect/pose_fit.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tools/board_scene/board_scene.h"

namespace {

SceneView sceneView(float lensK) {
  SceneView v;
  v.pose.angle = 50;
  v.pose.alpha = 0.4f;
  v.pose.beta = 0.75f;
  v.pose.gamma = 0.05f;
  v.pose.translateX = -5.5f;
  v.pose.translateY = -3;
  v.pose.translateZ = -23;
  v.lensK = lensK;
  return v;
}

// The raw pixels of every corner, lens included, from the independent renderer.
CornerGrid rawCorners(const BoardScene& scene) {
  CornerGrid g;
  for (int r = 0; r < kGridRows; ++r)
    for (int c = 0; c < kGridColumns; ++c) {
      const auto p = scene.cornerPixel(c, r);
      g[r][c] = {static_cast<float>(p[0]), static_cast<float>(p[1])};
    }
  return g;
}

}  // namespace

TEST(PoseFitTest, ErrorVanishesAtTheTruePoseWithTheLens) {
  for (float k : {0.0f, 0.05f, -0.05f}) {
    const SceneView v = sceneView(k);
    const CornerGrid corners = rawCorners(BoardScene(v));
    PoseFitter fitter(640, 480, corners, 1, 1);
    const float p[6] = {v.pose.angle, v.pose.translateZ, v.pose.alpha, v.pose.beta, v.pose.gamma, 0.5f - k / 4};
    EXPECT_LT(fitter.error(p), 1e-4) << k;
    const float wrongLens[6] = {p[0], p[1], p[2], p[3], p[4], 0.5f - k / 4 + 0.02f};
    EXPECT_GT(fitter.error(wrongLens), 0.1f) << k;
  }
}

TEST(PoseFitTest, NoCornersGiveALargeFiniteError) {
  const CornerGrid none = missingGrid();
  PoseFitter fitter(640, 480, none, 1, 1);
  const float p[6] = {53, -20, 0, 0.5f, 0, 0.5f};
  EXPECT_EQ(fitter.error(p), PoseFitter::kUnusableError);
  FitPose pose;
  pose.scaleX = pose.scaleY = 1;
  pose.translateZ = -20;
  EXPECT_EQ(fitter.fit(pose), PoseFitter::kUnusableError);  // returns instead of spinning
}

TEST(PoseFitTest, FitRecoversThePoseFromANearbyStart) {
  const SceneView v = sceneView(0.03f);
  const CornerGrid corners = rawCorners(BoardScene(v));
  PoseFitter fitter(640, 480, corners, 1, 1);
  FitPose pose;
  pose.angle = 53;
  pose.alpha = 0.38;
  pose.beta = 0.7;
  pose.gamma = 0.06;
  pose.translateZ = -21;
  pose.scaleX = pose.scaleY = 1;
  const float first = fitter.fit(pose);
  const float second = fitter.fit(pose);
  EXPECT_LE(second, first);
  EXPECT_LT(second, 0.5f);
  EXPECT_NEAR(pose.translateX, -5.5, 0.2);  // from the final point's evaluation
  EXPECT_NEAR(pose.translateY, -3, 0.2);
  EXPECT_GT(fitter.calls(), 10);
}

TEST(PoseFitTest, StartPoseFromQuadsOrFromThePreviousDetection) {
  const SceneView v = sceneView(0);
  const BoardScene scene(v);
  CornerGrid ok = rawCorners(scene);
  std::vector<PointF> points;
  for (const auto& row : ok) points.insert(points.end(), row.begin(), row.end());

  // One quad of true corners: scored, corner count 40.
  std::vector<QuadPoint> quad;
  for (auto [c, r] : {std::pair{0, 0}, {0, 6}, {11, 6}, {11, 0}}) quad.push_back({c, r, ok[r][c].x, ok[r][c].y});
  const pnt empty = pnt::make(tNameSpace);
  const StartPose fromQuad = startPose(640, 480, quad, empty, points, ok);
  EXPECT_EQ(fromQuad.cornerCount, kFitMinCorners);
  EXPECT_EQ(fromQuad.angle, 53);
  EXPECT_NE(fromQuad.pose.translateZ, 0);

  // Quads none of which can be scored: nothing to fit.
  CornerGrid none = missingGrid();
  EXPECT_EQ(startPose(640, 480, quad, empty, points, none).cornerCount, 0);

  // No quad: the previous map's pose re-matches the corners within 7 px.
  pnt previous = pnt::make(tNameSpace);
  const PoseParameters& t = v.pose;
  for (auto [key, value] : {std::pair{"angle", t.angle},
                            {"alpha", t.alpha},
                            {"beta", t.beta},
                            {"gamma", t.gamma},
                            {"translateZ", t.translateZ},
                            {"translateX", t.translateX},
                            {"translateY", t.translateY},
                            {"scaleX", t.scaleX},
                            {"scaleY", t.scaleY}})
    previous.addFloat(key, value);
  CornerGrid rematched = missingGrid();
  const StartPose reused = startPose(640, 480, {}, previous, points, rematched);
  EXPECT_EQ(reused.cornerCount, 84);
  EXPECT_EQ(reused.angle, t.angle);
  EXPECT_EQ(rematched[3][4].x, ok[3][4].x);
  // Without a previous detection, or with 40 corners or fewer: no start.
  EXPECT_EQ(startPose(640, 480, {}, empty, points, rematched).cornerCount, 0);
  const std::vector<PointF> forty(points.begin(), points.begin() + 40);
  EXPECT_EQ(startPose(640, 480, {}, previous, forty, rematched).cornerCount, 0);
}
