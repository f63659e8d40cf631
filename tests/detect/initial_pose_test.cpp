/*
 * Tests initialPose, which recovers a first camera pose from four page-plane model points, their
 * pixel positions and a given field of view. Each test starts from a known CameraPose and projects
 * model quads through its PoseMatrix to get the image quad. The result goes back into a CameraPose
 * through parameters(angle, model[0]), and that pose is scored against the truth over all 84
 * corners of the 12 x 7 grid, not just the four it was given. Degenerate model or image quads must
 * give no value.
 */
#include "detect/initial_pose.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace quorel {

namespace {

constexpr int kWidth = 640, kHeight = 480;
constexpr int kColumns = 12, kRows = 7;  // inner corners of the printed board

// Four corners of a rectangle mirrored about the grid centre (5.5, 3), in the order (c, r), (c, 6
// - r), (11 - c, 6 - r), (11 - c, r); for example c = 1, r = 2 gives (1, 2), (1, 4), (10, 4), (10,
// 2).
std::array<Imath::V3d, 4> modelQuad(int c, int r) {
  return {Imath::V3d{double(c), double(r), 0}, Imath::V3d{double(c), double(6 - r), 0},
          Imath::V3d{double(11 - c), double(6 - r), 0}, Imath::V3d{double(11 - c), double(r), 0}};
}

// Each model point is projected with z = 0, and the image points get z = 0 so both quads share one
// array type.
std::array<Imath::V3d, 4> imageQuad(const PoseMatrix& m, const std::array<Imath::V3d, 4>& model) {
  std::array<Imath::V3d, 4> image;
  for (int i = 0; i < 4; ++i) {
    const Imath::V2d p = m.project(model[i][0], model[i][1], 0);
    image[i] = {p[0], p[1], 0};
  }
  return image;
}

// Largest distance in pixels between the 84 corners seen under two poses.
double largestCornerError(const CameraPose& truth, const CameraPose& found) {
  const PoseMatrix a = PoseMatrix::forFrame(kWidth, kHeight, truth);
  const PoseMatrix b = PoseMatrix::forFrame(kWidth, kHeight, found);
  double worst = 0;
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kColumns; ++c) {
      const Imath::V2d p = a.project(c, r, 0), q = b.project(c, r, 0);
      worst = std::fmax(worst, std::hypot(p[0] - q[0], p[1] - q[1]));
    }
  return worst;
}

}  // namespace

TEST(InitialPoseTest, ReprojectsEveryCornerOfALensFreeView) {
  // A fixed seed keeps the 500 trials reproducible.
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> u(0, 1);
  for (int trial = 0; trial < 500; ++trial) {
    CameraPose truth;
    // Angle 45..60, alpha nearly a full turn, beta within 1.1 and gamma within 0.5, both mirror
    // signs, x and y offsets that keep the board near the view axis, and a board 20..30 in front
    // (negative z).
    truth.angle = 45 + 15 * u(rng);
    truth.alpha = -3.1f + 6.2f * u(rng);
    truth.beta = -1.1f + 2.2f * u(rng);
    truth.gamma = -0.5f + 1.0f * u(rng);
    truth.scaleX = u(rng) < 0.5f ? -1.0f : 1.0f;
    truth.scaleY = u(rng) < 0.5f ? -1.0f : 1.0f;
    truth.translateX = -6 + u(rng);
    truth.translateY = -3.5f + u(rng);
    truth.translateZ = -20 - 10 * u(rng);
    const PoseMatrix m = PoseMatrix::forFrame(kWidth, kHeight, truth);
    // c cycles 0..3 and r 0..2, so quads run from the whole board down to (3, 2)..(8, 4), a small
    // patch near the centre.
    const int c = trial % 4, r = trial % 3;
    const std::array<Imath::V3d, 4> model = modelQuad(c, r);
    // The true field of view is passed in, so only the pose recovery is tested, not a search over
    // angles.
    const std::optional<FirstPose> pose = initialPose(kWidth, kHeight, truth.angle, model, imageQuad(m, model));
    ASSERT_TRUE(pose.has_value()) << trial;
    EXPECT_LT(pose->translateZ, 0);
    // The pose fitted to four corners must place every one of the 84 corners within 0.01 px.
    EXPECT_LT(largestCornerError(truth, pose->parameters(truth.angle, model[0])), 0.01) << "trial " << trial;
  }
}

TEST(InitialPoseTest, SpecialViews) {
  // {alpha, beta, gamma}: face on (no vanishing point), tilted about the page
  // x axis only (sides along y converge, sides along x stay parallel), and a
  // level horizon (both vanishing points at the same height).
  struct Case {
    float alpha, beta, gamma;
    bool levelHorizon;
  };
  const Case cases[] = {{0.3f, 0, 0, true},
                        {0, 0.9f, 0, true},
                        {kPi / 2, 0.9f, 0, true},
                        {0.5f, 0.8f, 0, true},
                        {0.5f, 0.8f, 0.2f, false}};
  for (const Case& c : cases) {
    CameraPose truth;
    truth.alpha = c.alpha;
    truth.beta = c.beta;
    truth.gamma = c.gamma;
    // These offsets centre the board at (5.5, 3) on the view axis, 25 in front.
    truth.translateX = -5.5f;
    truth.translateY = -3;
    truth.translateZ = -25;
    const std::array<Imath::V3d, 4> model = modelQuad(0, 0);
    const PoseMatrix m = PoseMatrix::forFrame(kWidth, kHeight, truth);
    const std::array<Imath::V3d, 4> image = imageQuad(m, model);
    const std::optional<FirstPose> pose = initialPose(kWidth, kHeight, truth.angle, model, image);
    ASSERT_TRUE(pose.has_value());
    EXPECT_LT(largestCornerError(truth, pose->parameters(truth.angle, model[0])), 0.01) << c.alpha << " " << c.beta;
    // Every level-horizon case has a true gamma of 0, and the result must be exactly 0, not merely
    // close.
    if (c.levelHorizon) {
      EXPECT_EQ(pose->gamma, 0.0);
    }
    if (c.beta == 0) {
      EXPECT_EQ(pose->beta, 0.0);
      // With beta 0, alpha must equal the image angle of the side from model[1] (0, 6) to model[0]
      // (0, 0), plus a quarter turn, computed the same way.
      EXPECT_DOUBLE_EQ(pose->alpha, std::atan2(image[0][1] - image[1][1], image[0][0] - image[1][0]) + kPi / 2);
    }
  }
}

TEST(InitialPoseTest, DegenerateQuadsAreUnscored) {
  CameraPose truth;
  truth.translateX = -5.5f;
  truth.translateY = -3;
  const PoseMatrix m = PoseMatrix::forFrame(kWidth, kHeight, truth);
  // A model quad without a side along the page x axis: no cell size.
  const std::array<Imath::V3d, 4> diamond = {Imath::V3d{5, 0, 0}, Imath::V3d{8, 3, 0}, Imath::V3d{5, 6, 0},
                                             Imath::V3d{2, 3, 0}};
  // The diamond still projects to a proper image quad, so the rejection comes from the model
  // alone.
  EXPECT_FALSE(initialPose(kWidth, kHeight, 53, diamond, imageQuad(m, diamond)).has_value());
  // All four corners found at one pixel.
  const std::array<Imath::V3d, 4> model = modelQuad(0, 0);
  const std::array<Imath::V3d, 4> same = {Imath::V3d{300, 200, 0}, Imath::V3d{300, 200, 0}, Imath::V3d{300, 200, 0},
                                          Imath::V3d{300, 200, 0}};
  EXPECT_FALSE(initialPose(kWidth, kHeight, 53, model, same).has_value());
  // A single NaN coordinate must give no pose, rather than a pose full of NaN.
  const std::array<Imath::V3d, 4> nan = {Imath::V3d{NAN, 200, 0}, Imath::V3d{300, 200, 0}, Imath::V3d{310, 220, 0},
                                         Imath::V3d{300, 240, 0}};
  EXPECT_FALSE(initialPose(kWidth, kHeight, 53, model, nan).has_value());
}

}  // namespace quorel
