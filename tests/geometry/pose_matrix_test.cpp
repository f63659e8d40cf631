/*
 * Tests for the pose-matrix helpers: rotations, perspective and the order in which scale and
 * translate apply; projection of board points through the frame's viewport, checked against
 * gluProject over random poses; and unprojection back onto the board plane z = 0. The last tests
 * cover the cached inverse and the cases reported by a null inverse or an empty optional: a
 * singular product, and a ray parallel to the board.
 */
#include "geometry/pose_matrix.h"

#include <GL/glu.h>
#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace quorel {

namespace {

// Treats the point as homogeneous with w = 1, so translations in m apply to it.
Vector4 apply(const Matrix4& m, double x, double y, double z) { return transform(m, {x, y, z, 1}); }

// A camera that looks at the board from the side a scanner user would take.
CameraPose randomPose(std::mt19937& rng) {
  // Each draw maps u in [0, 1) linearly onto its range, e.g. angle 40 to 65 and translateZ -28 to
  // -18, so the board stays in front of the camera.
  std::uniform_real_distribution<float> u(0, 1);
  CameraPose p;
  p.angle = 40 + 25 * u(rng);
  p.alpha = -3.1f + 6.2f * u(rng);
  p.beta = -1.2f + 2.4f * u(rng);
  p.gamma = -0.4f + 0.8f * u(rng);
  p.scaleX = u(rng) < 0.5f ? -1.0f : 1.0f;
  p.scaleY = u(rng) < 0.5f ? -1.0f : 1.0f;
  p.translateX = -5.5f + u(rng) - 0.5f;
  p.translateY = -3.0f + u(rng) - 0.5f;
  p.translateZ = -18 - 10 * u(rng);
  return p;
}

}  // namespace

TEST(PoseMatrixTest, RotationsMoveAxes) {
  struct Case {
    float ax, ay, az;
    Vector4 from, to;
  };
  // Right-handed quarter turns: about z, x goes to y; about x, y goes to z; about y, z goes to x.
  const Case cases[] = {{0, 0, 1, {1, 0, 0, 1}, {0, 1, 0, 1}},
                        {1, 0, 0, {0, 1, 0, 1}, {0, 0, 1, 1}},
                        {0, 1, 0, {0, 0, 1, 1}, {1, 0, 0, 1}}};
  for (const Case& c : cases) {
    Matrix4 m = identityMatrix();
    rotateMul(m, 90, c.ax, c.ay, c.az);
    const Vector4 r = transform(m, c.from);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(r[i], c.to[i], 1e-12);
  }
}

TEST(PoseMatrixTest, RotationAboutOddAxisIsOrthogonal) {
  Matrix4 m = identityMatrix();
  // The axis (0.6, 0, 0.8) already has unit length; element (2, 0) is x z (1 - cos) - y sin, and y
  // = 0 leaves 0.48 (1 - cos).
  rotateMul(m, 37, 0.6f, 0, 0.8f);
  const double c = std::cos(37 / 180.0 * kPi);
  EXPECT_NEAR(element(m, 2, 0), 0.48 * (1 - c) - 0 * std::sin(37 / 180.0 * kPi), 1e-7);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      double dot = 0;
      // Sums element(k, i) times element(k, j) over k, the dot product of columns i and j, which
      // must be 1 on the diagonal and 0 elsewhere.
      for (int k = 0; k < 3; ++k) dot += element(m, k, i) * element(m, k, j);
      EXPECT_NEAR(dot, i == j ? 1 : 0, 1e-7);
    }
}

TEST(PoseMatrixTest, PerspectiveRows) {
  Matrix4 m = identityMatrix();
  // A 90 degree field of view gives cot(45) = 1 on the diagonal; near 1 and far 1000 give (1000 +
  // 1) / (1 - 1000) and 2 * 1000 / (1 - 1000).
  perspectiveMul(m, 90, 1, 1, 1000);
  EXPECT_NEAR(element(m, 0, 0), 1, 1e-12);
  EXPECT_NEAR(element(m, 1, 1), 1, 1e-12);
  EXPECT_NEAR(element(m, 2, 2), -1001.0 / 999.0, 1e-12);
  EXPECT_NEAR(element(m, 2, 3), -2000.0 / 999.0, 1e-12);
  EXPECT_EQ(element(m, 3, 2), -1);
  EXPECT_EQ(element(m, 3, 3), 0);
  Matrix4 fixed = identityMatrix();
  perspectiveMulFixed(fixed, 90);
  // The fixed form must equal aspect 1, near 1, far 1000 exactly.
  EXPECT_EQ(fixed, m);
}

TEST(PoseMatrixTest, ScaleAndTranslateActLastCalledFirst) {
  Matrix4 m = identityMatrix();
  translateMul(m, 1, 2, 3);
  scaleMul(m, 2, 2, 2);
  // (1, 1, 1) is doubled to (2, 2, 2), then moved by (1, 2, 3) to (3, 4, 5).
  const Vector4 r = apply(m, 1, 1, 1);  // scaled first, then moved
  EXPECT_EQ(r, (Vector4{3, 4, 5, 1}));
}

TEST(PoseMatrixTest, FreshMatrixProjectsToOrigin) {
  PoseMatrix m;
  EXPECT_EQ(m.project(3, 4, 5), (Imath::V2d{0, 0}));
}

TEST(PoseMatrixTest, BoardOriginOnTheAxisIsFrameCentre) {
  CameraPose p;
  p.angle = 53;
  p.translateZ = -20;
  const PoseMatrix m = PoseMatrix::forFrame(640, 480, p);
  // The viewport is a 640 square, offset by (480 - 640) / 2 = -80 so that its middle falls on row
  // 240.
  EXPECT_EQ(m.viewport(), (std::array<double, 4>{0, -80, 640, 640}));
  const Imath::V2d centre = m.project(0, 0, 0);
  EXPECT_NEAR(centre[0], 320, 1e-9);
  EXPECT_NEAR(centre[1], 240, 1e-9);
}

TEST(PoseMatrixTest, ProjectAgreesWithGluProject) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> cell(-2, 13);
  for (int trial = 0; trial < 200; ++trial) {
    const CameraPose pose = randomPose(rng);
    const PoseMatrix m = PoseMatrix::forFrame(640, 480, pose);
    const GLint viewport[4] = {0, -80, 640, 640};
    // z is a quarter of the draw, so it ranges from -0.5 to 3.25.
    const double x = cell(rng), y = cell(rng), z = cell(rng) / 4;
    GLdouble wx, wy, wz;
    ASSERT_EQ(gluProject(x, y, z, m.modelView().data(), m.projection().data(), viewport, &wx, &wy, &wz), GL_TRUE);
    const Imath::V2d p = m.project(x, y, z);
    EXPECT_NEAR(p[0], wx, 1e-6);
    EXPECT_NEAR(p[1], wy, 1e-6);
  }
}

TEST(PoseMatrixTest, UnprojectToBoardInvertsProject) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> cell(-1, 12);
  for (int trial = 0; trial < 300; ++trial) {
    PoseMatrix m = PoseMatrix::forFrame(640, 480, randomPose(rng));
    const double x = cell(rng), y = cell(rng);
    const Imath::V2d pixel = m.project(x, y, 0);
    const std::optional<Imath::V3d> back = m.unprojectToBoard(pixel[0], pixel[1]);
    ASSERT_TRUE(back.has_value());
    EXPECT_NEAR((*back)[0], x, 1e-6);
    EXPECT_NEAR((*back)[1], y, 1e-6);
    // Board points come back with z exactly zero, not just nearly.
    EXPECT_EQ((*back)[2], 0);
  }
}

TEST(PoseMatrixTest, InverseIsCachedUntilTheProductChanges) {
  PoseMatrix m = PoseMatrix::forFrame(640, 480, CameraPose{});
  const Matrix4* first = m.inverse();
  ASSERT_NE(first, nullptr);
  const Matrix4 before = *first;
  // The product times its inverse must be the identity to 1e-12.
  const Matrix4 identity = multiply(m.product(), before);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(identity[i], identityMatrix()[i], 1e-12);
  m.translate(1, 0, 0);
  // A translation changes the product, so the inverse read after it must differ from the first
  // one.
  EXPECT_NE(*m.inverse(), before);
}

TEST(PoseMatrixTest, SingularProductAndParallelRayAreReported) {
  Matrix4 singular = identityMatrix();
  element(singular, 2, 2) = 0;
  Matrix4 out = identityMatrix();
  out[5] = 7;
  EXPECT_FALSE(invertMatrix(singular, out));
  // A failed inversion leaves its output alone.
  EXPECT_EQ(out[5], 7);  // untouched

  PoseMatrix flat = PoseMatrix::forFrame(640, 480, CameraPose{});
  // A zero scale on x makes the product singular, so there is no inverse and no board point.
  flat.scale(0, 1, 1);
  EXPECT_EQ(flat.inverse(), nullptr);
  EXPECT_FALSE(flat.unprojectToBoard(320, 240).has_value());

  // The page turned into the horizontal plane y = 3 of the camera: the ray
  // through the frame centre runs parallel to it.
  PoseMatrix level;
  level.setViewport(0, 0, 100, 100);
  Matrix4 projection = identityMatrix();
  perspectiveMulFixed(projection, 60);
  level.setProjection(projection);
  level.rotateMatrix(90, 1, 0, 0);
  level.translate(0, 0, -3);
  EXPECT_NE(level.inverse(), nullptr);
  EXPECT_FALSE(level.unprojectToBoard(50, 50).has_value());
  // A pixel 40 rows off the centre has a ray that is not parallel, so it does meet the plane.
  EXPECT_TRUE(level.unprojectToBoard(50, 90).has_value());
}

}  // namespace quorel
