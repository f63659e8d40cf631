#include "app/window/trackball.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Imath::V3f;

V3f transformed(const Trackball& ball, const V3f& p) {
  V3f out;
  ball.transform().multVecMatrix(p, out);
  return out;
}

void expectNear(const V3f& a, const V3f& b) {
  EXPECT_NEAR(a.x, b.x, 1e-4f);
  EXPECT_NEAR(a.y, b.y, 1e-4f);
  EXPECT_NEAR(a.z, b.z, 1e-4f);
}

TEST(Trackball, TheTransformRotatesByTheQuaternionThenMovesByTranslationAndDolly) {
  Trackball ball;
  ball.dolly = V3f(0, 0, -130);
  ball.translation = V3f(5, 0, 0);
  // 90 degrees about z: angle 2 acos(w), axis (x, y, z).
  const float h = std::sqrt(0.5f);
  ball.setRotation(0, 0, h, h);
  expectNear(transformed(ball, V3f(1, 0, 0)), V3f(5, 1, -130));
  expectNear(transformed(ball, V3f(0, 1, 0)), V3f(4, 0, -130));
  // The axis is normalised: a scaled axis turns the same.
  ball.rotation.v *= 3.0f;
  expectNear(transformed(ball, V3f(1, 0, 0)), V3f(5, 1, -130));
  // No rotation at angle 0, and a w just outside [-1, 1] is no NaN.
  ball.setRotation(0.3f, 0, 0, 1.0f);
  expectNear(transformed(ball, V3f(1, 2, 3)), V3f(6, 2, -127));
  ball.setRotation(0, 0, 0, 1.0000001f);
  expectNear(transformed(ball, V3f(1, 2, 3)), V3f(6, 2, -127));
}

TEST(Trackball, DragsFollowTheirButtonAndModifier) {
  Trackball ball;
  ball.reshape(1000, 800);
  const Imath::Quatf start = ball.rotation;
  // Ctrl + left translates: right and up on the screen.
  ball.mouse(1, 2, true, 500, 400);
  ball.motion(600, 300);
  ball.mouse(1, 2, false, 600, 300);
  EXPECT_GT(ball.translation.x, 0.0f);
  EXPECT_GT(ball.translation.y, 0.0f);
  EXPECT_EQ(ball.rotation, start);
  // Left alone rotates; a horizontal drag turns about the vertical axis.
  const V3f moved = ball.translation;
  ball.mouse(1, 0, true, 500, 400);
  ball.motion(600, 400);
  EXPECT_EQ(ball.translation, moved);
  EXPECT_NE(ball.rotation, start);
  EXPECT_NEAR(ball.rotation.v.x, 0.0f, 1e-6f);
  EXPECT_GT(ball.rotation.v.y, 0.0f);
  // After the release motion does nothing; an unbound button starts nothing.
  ball.mouse(1, 0, false, 600, 400);
  const Imath::Quatf turned = ball.rotation;
  ball.motion(700, 500);
  ball.mouse(2, 0, true, 700, 500);
  ball.motion(800, 600);
  EXPECT_EQ(ball.rotation, turned);
  EXPECT_EQ(ball.translation, moved);
}

}  // namespace
