/*
 * Checks that FitPlanes builds, for a pose given as field of view, distance and three angles, a
 * PagePlane whose results match bit for bit a PagePlane built from the pose's full PoseMatrix.
 * reference makes that matrix from a CameraPose with zero x and y translation. expectSamePlane
 * compares usability and then project and toPage at points on and off the board. Edge poses and
 * 200 random ones run under four scale pairs. Each pose is also nudged one parameter at a time, to
 * catch values left over from the previous plane() call.
 */
#include "detect/page_plane.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace quorel {

namespace {

// The five numbers plane() takes; the translation is always 0 here.
struct FitPose {
  float angle, translateZ, alpha, beta, gamma;
};

PagePlane reference(int scaleX, int scaleY, const FitPose& f) {
  CameraPose pose;
  pose.angle = f.angle;
  pose.translateZ = f.translateZ;
  pose.alpha = f.alpha;
  pose.beta = f.beta;
  pose.gamma = f.gamma;
  pose.scaleX = scaleX;
  pose.scaleY = scaleY;
  pose.translateX = pose.translateY = 0;
  return PagePlane(PoseMatrix::forFrame(640, 480, pose));
}

// Comparing bit patterns separates -0 from +0 and matches NaN with NaN, which comparing doubles
// would not.
std::uint64_t bits(double v) { return std::bit_cast<std::uint64_t>(v); }

// Same usability, and the same bits for page points and pixels on and off
// the board.
void expectSamePlane(const PagePlane& got, const PagePlane& want, const std::array<double, 4>& viewport,
                     const char* label) {
  ASSERT_EQ(got.usable(), want.usable()) << label;
  if (!want.usable()) return;
  // Board corners (0, 0) and (11, 6), the board centre, and a point far off the board.
  for (auto [x, y] : {std::pair{0.0, 0.0}, {5.5, 3.0}, {11.0, 6.0}, {-40.0, 25.0}}) {
    double gx, gy, wx, wy;
    got.project(x, y, gx, gy);
    want.project(x, y, wx, wy);
    EXPECT_EQ(bits(gx), bits(wx)) << label << " project " << x << "," << y;
    EXPECT_EQ(bits(gy), bits(wy)) << label << " project " << x << "," << y;
  }
  for (auto [px, py] : {std::pair{0.0, 0.0}, {320.0, 240.0}, {639.0, 479.0}, {2000.0, -900.0}}) {
    // Pixels become normalised device coordinates through the planes' viewport; (2000, -900) lies
    // far outside the 640 x 480 frame.
    const double nx = normalisedDevice(px, viewport[0], viewport[2]);
    const double ny = normalisedDevice(py, viewport[1], viewport[3]);
    double gx, gy, wx, wy;
    got.toPage(nx, ny, gx, gy);
    want.toPage(nx, ny, wx, wy);
    EXPECT_EQ(bits(gx), bits(wx)) << label << " toPage " << px << "," << py;
    EXPECT_EQ(bits(gy), bits(wy)) << label << " toPage " << px << "," << py;
  }
}

}  // namespace

TEST(PagePlaneTest, FitPlanesAreThePoseMatrixPlanesBitForBit) {
  // The planes drop the pose matrices' products with exact zeros: harmless
  // for finite poses only, so the rest must take the matrices' own way.
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* label;
    FitPose pose;
  };
  std::vector<Case> cases = {
      {"level", {53, -20, 0, 0, 0}},
      {"negative zero angles", {53, -20, -0.0f, -0.0f, -0.0f}},
      {"zero field of view", {0, -20, 0.3f, 1.0f, 0.2f}},
      {"negative zero field of view", {-0.0f, -20, 0.3f, 1.0f, 0.2f}},
      {"tiny field of view", {1e-44f, -20, 0.3f, 1.0f, 0.2f}},
      {"full turn", {360, -20, 0.3f, 1.0f, 0.2f}},
      {"at the camera", {53, 0, 0.3f, 1.0f, 0.2f}},
      {"far away", {53, -3e38f, 0.3f, 1.0f, 0.2f}},
      {"denormal angles", {53, -20, 1e-40f, -1e-41f, 1e-42f}},
      {"half turns", {53, -20, 3.14159274f, 1.57079637f, -3.14159274f}},
      {"angle overflowing degrees", {53, -20, 1e37f, 1.0f, 0.2f}},
      {"huge angle", {53, -20, 3e30f, 1.0f, 0.2f}},
      {"infinite distance", {53, -inf, 0.3f, 1.0f, 0.2f}},
      {"infinite field of view", {inf, -20, 0.3f, 1.0f, 0.2f}},
      {"NaN angle", {53, -20, 0.3f, nan, 0.2f}},
      {"NaN distance", {53, nan, 0.3f, 1.0f, 0.2f}},
  };
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(0, 1);
  for (int i = 0; i < 200; ++i)
    cases.push_back({"random", {20 + 70 * u(rng), -10 - 30 * u(rng), -3.2f + 6.4f * u(rng), -1.6f + 3.2f * u(rng),
                                -3.2f + 6.4f * u(rng)}});
  // The pair {0, 3} gives a zero x scale as well as a non-unit y scale.
  for (auto [scaleX, scaleY] : {std::pair{1, 1}, {-1, 1}, {1, -1}, {0, 3}}) {
    FitPlanes planes(640, 480, static_cast<float>(scaleX), static_cast<float>(scaleY));
    for (const Case& c : cases) {
      expectSamePlane(planes.plane(c.pose.angle, c.pose.translateZ, c.pose.alpha, c.pose.beta, c.pose.gamma),
                      reference(scaleX, scaleY, c.pose), planes.viewport(), c.label);
      // One parameter moved at a time, as the fit's line searches do: the
      // values kept from the previous pose must not leak into this one.
      FitPose moved = c.pose;
      for (float* p : {&moved.angle, &moved.translateZ, &moved.alpha, &moved.beta, &moved.gamma}) {
        *p = std::nextafter(*p, 1e30f);
        expectSamePlane(planes.plane(moved.angle, moved.translateZ, moved.alpha, moved.beta, moved.gamma),
                        reference(scaleX, scaleY, moved), planes.viewport(), c.label);
      }
    }
  }
}

}  // namespace quorel
