#include "app/window/trackball.h"

#include <gtest/gtest.h>

#include <cmath>

#include "app/scene/view_transform.h"
#include "quorel/numbers.h"

namespace quorel {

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

// The scene applies the view as translation, dolly and an angle about an
// axis: that must move points as the trackball's own matrix does.
TEST(Trackball, TheViewTransformTheSceneDrawsWithMovesPointsAsTheTrackballDoes) {
  struct Case {
    float rotation[4];  // x, y, z, w
    V3f translation;
    V3f dolly;
  };
  const float h = std::sqrt(0.5f);
  const Case cases[] = {
      {{0, 0, h, h}, V3f(5, 0, 0), V3f(0, 0, -130)},
      {{-0.6451690f, 0.0669568f, -0.7589340f, -0.0573811f}, V3f(0, 0, 0), V3f(0, 0, -130)},
      {{0.627331f, -0.0202916f, -0.0263487f, -0.778037f}, V3f(-3, 2, 1), V3f(0, 0, -60)},
      {{0, 0, 0, 1}, V3f(1, 2, 3), V3f(0, 0, 0)},
  };
  for (const Case& c : cases) {
    Trackball ball;
    ball.setRotation(c.rotation[0], c.rotation[1], c.rotation[2], c.rotation[3]);
    ball.translation = c.translation;
    ball.dolly = c.dolly;
    const ViewTransform view = ball.viewTransform();
    EXPECT_EQ(view.translation, c.translation);
    EXPECT_EQ(view.dolly, c.dolly);
    const AngleAxis turn = rotationAngleAxis(view.rotation);
    Imath::M44f scene;
    scene.setAxisAngle(turn.axis, turn.degrees * kPiF / 180.0f);
    Imath::M44f move;
    move.setTranslation(view.translation + view.dolly);
    for (const V3f& p : {V3f(1, 0, 0), V3f(0, 1, 0), V3f(1, 2, 3)}) {
      V3f drawn;
      (scene * move).multVecMatrix(p, drawn);
      expectNear(drawn, transformed(ball, p));
    }
  }
}

}  // namespace

}  // namespace quorel
