// The synthetic camera: lens round trips, projection against rays, and the
// detection-pose parameters computed straight from the matrix chain.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <utility>

#include "quorel/numbers.h"
#include "support/thrown.h"
#include "tools/synth/frame_truth.h"
#include "tools/synth/printed_page.h"
#include "tools/synth/scan_path.h"
#include "tools/synth/synth_camera.h"

namespace quorel {

namespace synth {
namespace {

SynthCamera typicalCamera(double lensFactor = 0.5, double roll = 0.0) {
  return SynthCamera(640, 480, 50.0, lensFactor, V3d(5.5, -11.0, 14.0), V3d(5.5, 3.0, 0.0), V3d(0, 0, 1), roll);
}

TEST(SynthCamera, LensRoundTripsOverTheFrame) {
  for (const double factor : {0.5, 0.35, 0.6, 0.65}) {
    const SynthCamera camera = typicalCamera(factor);
    for (int y = 0; y <= 480; y += 60) {
      for (int x = 0; x <= 640; x += 80) {
        const V2d raw(x, y);
        const auto back = camera.distortLens(camera.correctLens(raw));
        ASSERT_TRUE(back) << factor;
        EXPECT_NEAR(back->x, raw.x, 1e-9) << factor;
        EXPECT_NEAR(back->y, raw.y, 1e-9) << factor;
      }
    }
  }
}

// The wide-angle barrel (a division model of the camera's own, beside the
// lens factor): both ways over the frame, and what it does to a radius.
TEST(SynthCamera, BarrelRoundTripsAndSqueezesTheEdges) {
  for (const double barrel : {-0.3, -0.5, -0.1}) {
    for (const double factor : {0.5, 0.45}) {
      const SynthCamera camera(640, 480, 95.0, factor, V3d(5.5, -6.0, 7.0), V3d(5.5, 3.0, 0.0), V3d(0, 0, 1), 0.0,
                               barrel);
      for (int y = 0; y <= 480; y += 60)
        for (int x = 0; x <= 640; x += 80) {
          const V2d raw(x, y);
          const auto back = camera.distortLens(camera.correctLens(raw));
          ASSERT_TRUE(back) << barrel;
          EXPECT_NEAR(back->x, raw.x, 1e-9) << barrel << " " << factor;
          EXPECT_NEAR(back->y, raw.y, 1e-9) << barrel << " " << factor;
        }
    }
  }
  // fx = 320 / tan(47.5 deg): a raw pixel x focal lengths out is straightened
  // to x / (1 + barrel x^2) focal lengths.
  const double fx = 320 / std::tan(47.5 * kDegree);
  const SynthCamera camera(640, 480, 95.0, 0.5, V3d(5.5, -6.0, 7.0), V3d(5.5, 3.0, 0.0), V3d(0, 0, 1), 0.0, -0.3);
  const double x = 300 / fx;
  EXPECT_NEAR(camera.correctLens({620, 240}).x, 320 + fx * x / (1 - 0.3 * x * x), 1e-9);
  EXPECT_EQ(camera.correctLens({320, 240}), V2d(320, 240));
}

TEST(SynthCamera, LensFactorKeepsCentreAndHalfWidthRing) {
  // k = (f - 0.5) * -4: with f = 0.75 a point w/2 from the centre stays put,
  // a point at w/4 moves outward by half its distance.
  const SynthCamera camera = typicalCamera(0.75);
  const V2d centre(320, 240);
  EXPECT_NEAR((camera.correctLens(centre) - centre).length(), 0.0, 1e-12);
  EXPECT_NEAR((camera.correctLens(centre + V2d(320, 0)) - (centre + V2d(320, 0))).length(), 0.0, 1e-9);
  EXPECT_NEAR(camera.correctLens(centre + V2d(0, 160)).y, 240 + 160 * 1.5, 1e-9);
}

TEST(SynthCamera, ProjectionLiesOnTheRayOfItsPixel) {
  for (const double factor : {0.5, 0.62}) {
    const SynthCamera camera = typicalCamera(factor, 7.0);
    for (const V3d& point : {V3d(0, 0, 0), V3d(11, 6, 0), V3d(5.5, 3, 2), V3d(-2, 8, 1)}) {
      const auto pixel = camera.project(point);
      ASSERT_TRUE(pixel);
      const V3d toPoint = (point - camera.position()).normalized();
      const V3d ray = camera.rayDirection(*pixel).normalized();
      EXPECT_NEAR((toPoint - ray).length(), 0.0, 1e-9) << factor;
    }
  }
}

TEST(SynthCamera, LooksAtItsTargetThroughTheViewportCentre) {
  // The target lands on the square viewport's centre, which for 640 x 480
  // is the frame centre; for 640 x 481 the viewport starts at row -79.
  EXPECT_NEAR((*typicalCamera().project(V3d(5.5, 3.0, 0.0)) - V2d(320, 240)).length(), 0.0, 1e-9);
  const SynthCamera odd(640, 481, 50.0, 0.5, V3d(0, -10, 10), V3d(0, 0, 0));
  EXPECT_NEAR(odd.project(V3d(0, 0, 0))->y, -79 + 320, 1e-9);
}

TEST(SynthCamera, PointsBehindTheCameraDoNotProject) {
  const SynthCamera camera = typicalCamera();
  EXPECT_FALSE(camera.project(V3d(5.5, -30.0, 30.0)));
}

TEST(SynthCamera, UnmirroredImageOfTheBoard) {
  // Seen from the -y side, +x of the board runs right and +y away (up).
  const SynthCamera camera = typicalCamera();
  const V2d origin = *camera.project(V3d(0, 0, 0));
  EXPECT_GT(camera.project(V3d(1, 0, 0))->x, origin.x);
  EXPECT_LT(camera.project(V3d(0, 1, 0))->y, origin.y);
}

TEST(SynthCamera, RejectsBadParameters) {
  const V3d p(0, 0, 10), t(0, 0, 0);
  const std::pair<std::function<void()>, std::string> cases[] = {
      {[&] { SynthCamera(0, 480, 50, 0.5, p, t); }, "synth camera: frame size 0 x 480 is not positive"},
      {[&] { SynthCamera(640, 480, 180, 0.5, p, t); }, "synth camera: field of view 180 is not in (0, 180)"},
      {[&] { SynthCamera(640, 480, 50, NAN, p, t); }, "synth camera: lens factor is not finite"},
      {[&] { SynthCamera(640, 480, 50, 0.5, p, t, V3d(0, 0, 1), 0, NAN); }, "synth camera: barrel is not finite"},
      {[&] { SynthCamera(640, 480, 50, 0.5, p, t, V3d(0, 0, 1), INFINITY); }, "synth camera: roll is not finite"},
      {[&] { SynthCamera(640, 480, 50, 0.5, p, p); }, "synth camera: target equals the position"},
      {[&] { SynthCamera(640, 480, 50, 0.5, p, t, V3d(0, 0, 2)); }, "synth camera: the up direction is along the view"},
      {[&] { SynthCamera(640, 480, 50, 0.5, V3d(0, -10, 0), V3d(0, 0, 0)).detectionPose(); },
       "synth camera: the viewing axis does not meet the page"},
  };
  for (const auto& [call, message] : cases) EXPECT_EQ(thrown(call), message);
}

TEST(ScanPath, TurnsThePageAroundItsCentre) {
  ScanSettings scan;
  scan.frames = 8;
  for (int i = 0; i < scan.frames; ++i) {
    const FramePose pose = framePose(scan, i);
    EXPECT_DOUBLE_EQ(pose.pageAzimuth, 45.0 * i);
    const V3d offset = pose.camera.position() - V3d(kPageCentreX, kPageCentreY, 0);
    EXPECT_NEAR(offset.length(), scan.distance, 1e-9);
    EXPECT_NEAR(std::asin(offset.z / offset.length()) * 180 / kPi, scan.elevation, 1e-9);
    const double azimuth = std::atan2(offset.y, offset.x) * 180 / kPi;
    EXPECT_NEAR(std::remainder(azimuth - (-90.0 - pose.pageAzimuth), 360.0), 0.0, 1e-9);
  }
}

TEST(ScanPath, OverheadViewTurnsWithThePage) {
  // Straight down, the camera stays put while the picture turns: board +x
  // points right at azimuth 0 and straight up the picture at 90 degrees.
  ScanSettings scan;
  scan.elevation = 90;
  scan.frames = 4;
  const auto direction = [&](int frame) {
    const SynthCamera camera = framePose(scan, frame).camera;
    return (*camera.project(V3d(6.5, 3, 0)) - *camera.project(V3d(5.5, 3, 0))).normalized();
  };
  EXPECT_NEAR((direction(0) - V2d(1, 0)).length(), 0.0, 1e-9);
  EXPECT_NEAR((direction(1) - V2d(0, -1)).length(), 0.0, 1e-9);
  EXPECT_NEAR((framePose(scan, 1).camera.position() - framePose(scan, 0).camera.position()).length(), 0.0, 1e-9);
}

TEST(ScanPath, JitterIsSmallSeededAndRepeatable) {
  ScanSettings scan;
  scan.jitter = 1.0;
  const FramePose a = framePose(scan, 3), b = framePose(scan, 3);
  EXPECT_EQ(a.camera.position(), b.camera.position());
  EXPECT_NEAR(a.pageAzimuth, 30.0, 1.0);
  EXPECT_NE(a.pageAzimuth, 30.0);
  scan.seed = 2;
  EXPECT_NE(framePose(scan, 3).camera.position(), a.camera.position());
}

TEST(ScanPath, DefaultScanKeepsTheBoardInViewAndDetectable) {
  // The sample scan must be a fair detection input: every corner inside the
  // frame with room to spare, and the sphere hiding fewer than the 44
  // corners the detection can do without (it needs 40 of 84).
  const ScanSettings scan;
  const ObjectShape sphere{ObjectKind::Sphere, 2.0, {}, {}, {}};
  for (int f = 0; f < scan.frames; ++f) {
    const FramePose pose = framePose(scan, f);
    const FrameTruth truth = frameTruth(pose.camera, sphere, f, pose.pageAzimuth);
    int visible = 0;
    for (int i = 0; i < kCornerCount; ++i) {
      const V2d& p = truth.corners[i];
      EXPECT_TRUE(p.x >= 20 && p.y >= 20 && p.x <= scan.width - 21 && p.y <= scan.height - 21) << f << " " << i;
      visible += truth.visible[i];
    }
    EXPECT_GE(visible, 50) << "frame " << f;
    EXPECT_LT(visible, kCornerCount) << "frame " << f;
  }
}

TEST(ScanPath, RejectsSettingsOutOfRange) {
  const auto bad = [](auto change) {
    ScanSettings s;
    change(s);
    return s;
  };
  const std::pair<ScanSettings, std::string> cases[] = {
      {bad([](ScanSettings& s) { s.frames = 0; }), "synth: frame count 0 is not in 1..10000"},
      {bad([](ScanSettings& s) { s.width = 9000; }), "synth: frame size 9000 x 480 is not in 1..4096"},
      {bad([](ScanSettings& s) { s.elevation = 0; }), "synth: elevation 0 is not in (0, 90]"},
      {bad([](ScanSettings& s) { s.elevation = 91; }), "synth: elevation 91 is not in (0, 90]"},
      {bad([](ScanSettings& s) { s.distance = NAN; }), "synth: distance nan is not in 2..1000 cells"},
      {bad([](ScanSettings& s) { s.angle = 0; }), "synth: field of view 0 is not in (0, 180)"},
      {bad([](ScanSettings& s) { s.lensFactor = 0.3; }), "synth: lens factor 0.3 is not in 0.35..0.65"},
      {bad([](ScanSettings& s) { s.turn = INFINITY; }), "synth: azimuth or turn is not a finite angle"},
      {bad([](ScanSettings& s) { s.barrel = 0.1; }),
       "synth: barrel 0.1 is not in -0.5..0 or folds the picture inside a 640 x 480 frame"},
      // Allowed barrel, but its division reaches 0 before the corners of a 120 degree pinhole.
      {bad([](ScanSettings& s) { s.barrel = -0.3, s.angle = 120; }),
       "synth: barrel -0.3 is not in -0.5..0 or folds the picture inside a 640 x 480 frame"},
      {bad([](ScanSettings& s) { s.aimOffset = -1; }), "synth: aim offset -1 is not in 0..100"},
      // Allowed factor, but the map folds before the corners of a tall frame.
      {bad([](ScanSettings& s) { s.lensFactor = 0.65, s.width = 200, s.height = 1000; }),
       "synth: lens factor 0.65 folds the picture inside a 200 x 1000 frame"},
      {bad([](ScanSettings& s) { s.jitter = -0.1; }), "synth: jitter -0.1 is not in 0..1"},
  };
  for (const auto& c : cases) EXPECT_EQ(thrown([&] { validateScan(c.first); }), c.second);
  EXPECT_NO_THROW(validateScan(ScanSettings{}));
}

}  // namespace
}  // namespace synth

}  // namespace quorel
