// The synthetic camera against the system's pose model: the detection map's
// parameters, pushed through the column-major matrix chain (perspective x
// translate(0, 0, tz) x rotate(gamma, z) x rotate(beta, x) x rotate(alpha, z)
// x scale(sx, sy, 1) x translate(tx, ty, 0), square viewport (0, vy, w, w)),
// must land every page point on the camera's lens-corrected pixel. The chain
// is checked twice: written out here from those formulas, independently of
// both the camera and the detection code, and through the detection's own
// PoseMatrix, which the detection tests then compare with this camera.

#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "geometry/pose_matrix.h"
#include "quorel/numbers.h"
#include "tools/synth/frame_truth.h"
#include "tools/synth/scan_path.h"

namespace quorel {

namespace synth {
namespace {

using Matrix = std::array<double, 16>;  // column-major: (row i, column j) at 4j + i

Matrix identity() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

Matrix operator*(const Matrix& a, const Matrix& b) {
  Matrix m{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k) m[4 * j + i] += a[4 * k + i] * b[4 * j + k];
  return m;
}

Matrix translate(double x, double y, double z) {
  Matrix m = identity();
  m[12] = x, m[13] = y, m[14] = z;
  return m;
}

Matrix scale(double x, double y, double z) {
  Matrix m = identity();
  m[0] = x, m[5] = y, m[10] = z;
  return m;
}

Matrix rotate(double degrees, double x, double y, double z) {
  const double a = degrees / 180 * kPi, c = std::cos(a), s = std::sin(a), C = 1 - c;
  Matrix m = identity();
  m[0] = x * x * C + c, m[4] = x * y * C - z * s, m[8] = x * z * C + y * s;
  m[1] = x * y * C + z * s, m[5] = y * y * C + c, m[9] = y * z * C - x * s;
  m[2] = x * z * C - y * s, m[6] = y * z * C + x * s, m[10] = z * z * C + c;
  return m;
}

Matrix perspective(double fovy) {
  const double f = std::cos(fovy / 2 / 180 * kPi) / std::sin(fovy / 2 / 180 * kPi);
  const double near = 1, far = 1000;
  Matrix m{};
  m[0] = f, m[5] = f;
  m[10] = (far + near) / (near - far), m[14] = 2 * far * near / (near - far);
  m[11] = -1;
  return m;
}

// Pixel of page point (x, y, 0) under a detection pose, for a w x h frame.
V2d projectWithPose(const CameraPose& p, int w, int h, double x, double y) {
  const double toDegrees = 57.29577951308232;
  const Matrix product = perspective(p.angle) * translate(0, 0, p.translateZ) * rotate(p.gamma * toDegrees, 0, 0, 1) *
                         rotate(p.beta * toDegrees, 1, 0, 0) * rotate(p.alpha * toDegrees, 0, 0, 1) *
                         scale(p.scaleX, p.scaleY, 1) * translate(p.translateX, p.translateY, 0);
  const double X = product[0] * x + product[4] * y + product[12];
  const double Y = product[1] * x + product[5] * y + product[13];
  const double W = product[3] * x + product[7] * y + product[15];
  const double vy = std::trunc((w - h) * -0.5);
  return V2d(w * (1 + X / W) / 2, vy + w * (1 + Y / W) / 2);
}

CameraPose asStoredInTheMap(CameraPose p) {
  for (double* v : {&p.angle, &p.alpha, &p.beta, &p.gamma, &p.translateX, &p.translateY, &p.translateZ})
    *v = static_cast<float>(*v);
  return p;
}

struct PathCase {
  double elevation, lensFactor, jitter;
  int width, height;
  uint64_t seed;
};

void PrintTo(const PathCase& c, std::ostream* out) {
  *out << "elevation " << c.elevation << " lens " << c.lensFactor << " jitter " << c.jitter << " " << c.width << "x"
       << c.height;
}

// A path of 24 frames with the case's camera.
ScanSettings scanOf(const PathCase& c) {
  ScanSettings scan;
  scan.frames = 24;
  scan.elevation = c.elevation;
  scan.lensFactor = c.lensFactor;
  scan.jitter = c.jitter;
  scan.width = c.width;
  scan.height = c.height;
  scan.seed = c.seed;
  return scan;
}

class PoseModel : public testing::TestWithParam<PathCase> {};

TEST_P(PoseModel, DetectionParametersReproduceTheCameraAtEveryCorner) {
  const PathCase& c = GetParam();
  const ScanSettings scan = scanOf(c);
  for (int f = 0; f < scan.frames; ++f) {
    const FramePose pose = framePose(scan, f);
    const FrameTruth truth = frameTruth(pose.camera, ObjectShape{}, f, pose.pageAzimuth);
    for (int i = 0; i < kCornerCount; ++i) {
      const V2d corrected = pose.camera.correctLens(truth.corners[i]);
      const double column = i % kCornerColumns, row = i / kCornerColumns;
      const V2d exact = projectWithPose(truth.pose, c.width, c.height, column, row);
      ASSERT_NEAR((exact - corrected).length(), 0.0, 1e-7) << "frame " << f << " corner " << i;
      // The map keeps floats; they still place corners to a hundredth of a pixel.
      const V2d stored = projectWithPose(asStoredInTheMap(truth.pose), c.width, c.height, column, row);
      EXPECT_NEAR((stored - corrected).length(), 0.0, 0.01) << "frame " << f << " corner " << i;
    }
  }
}

TEST_P(PoseModel, DetectionPoseMatrixAgreesWithTheCamera) {
  const PathCase& c = GetParam();
  const ScanSettings scan = scanOf(c);
  for (int f = 0; f < scan.frames; ++f) {
    const FramePose pose = framePose(scan, f);
    const FrameTruth truth = frameTruth(pose.camera, ObjectShape{}, f, pose.pageAzimuth);
    PoseMatrix matrix = PoseMatrix::forFrame(c.width, c.height, truth.pose);  // in floats, as the map stores it
    for (int i = 0; i < kCornerCount; ++i) {
      const V2d corrected = pose.camera.correctLens(truth.corners[i]);
      const double column = i % kCornerColumns, row = i / kCornerColumns;
      const V2d pixel = matrix.project(column, row, 0);
      EXPECT_NEAR(pixel[0], corrected.x, 0.01) << "frame " << f << " corner " << i;
      EXPECT_NEAR(pixel[1], corrected.y, 0.01) << "frame " << f << " corner " << i;
      const auto board = matrix.unprojectToBoard(corrected.x, corrected.y);
      ASSERT_TRUE(board) << "frame " << f << " corner " << i;
      EXPECT_NEAR((*board)[0], column, 1e-3) << "frame " << f << " corner " << i;
      EXPECT_NEAR((*board)[1], row, 1e-3) << "frame " << f << " corner " << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, PoseModel,
                         testing::Values(PathCase{45, 0.5, 0, 640, 480, 1}, PathCase{30, 0.55, 1, 640, 480, 2},
                                         PathCase{70, 0.45, 1, 640, 480, 3}, PathCase{89.5, 0.5, 1, 320, 240, 4},
                                         PathCase{90, 0.5, 0, 320, 240, 7}, PathCase{45, 0.5, 0.5, 641, 480, 5},
                                         PathCase{60, 0.6, 1, 480, 640, 6}));

TEST(PoseModel, ScenarioValuesOfTheDefaultView) {
  // Camera on the page's -y side, aimed at the page centre: the page origin
  // shifted by (-5.5, -3) sits on the viewing axis, 20 cells away.
  const FramePose pose = framePose(ScanSettings{}, 0);
  const CameraPose p = pose.camera.detectionPose();
  EXPECT_NEAR(p.translateX, -5.5, 1e-9);
  EXPECT_NEAR(p.translateY, -3.0, 1e-9);
  EXPECT_NEAR(p.translateZ, -20.0, 1e-9);
  EXPECT_NEAR(p.beta, 45.0 / 180 * kPi, 1e-9);
  EXPECT_DOUBLE_EQ(p.angle, 50.0);
  EXPECT_DOUBLE_EQ(p.centerX, 320.0);
  EXPECT_DOUBLE_EQ(p.centerY, 240.0);
  EXPECT_EQ(p.scaleX * p.scaleY, -1.0);
}

}  // namespace
}  // namespace synth

}  // namespace quorel
