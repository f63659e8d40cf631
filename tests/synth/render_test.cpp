// The rendered frames: X-corners where the truth says, occlusion by the
// object, determinism, the camera look's levels, and the effects of noise,
// defocus, motion blur and lighting.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "quorel/numbers.h"
#include "support/thrown.h"
#include "tools/synth/frame_truth.h"
#include "tools/synth/scan_path.h"
#include "tools/synth/synth_render.h"

namespace quorel {

namespace synth {
namespace {

double bilinear(const YuvFrame& f, double x, double y) {
  const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
  const double fx = x - x0, fy = y - y0;
  const auto at = [&](int xx, int yy) { return static_cast<double>(f.y[static_cast<size_t>(yy) * f.width + xx]); };
  return (1 - fy) * ((1 - fx) * at(x0, y0) + fx * at(x0 + 1, y0)) +
         fy * ((1 - fx) * at(x0, y0 + 1) + fx * at(x0 + 1, y0 + 1));
}

// Mean |I(p + d) - I(p - d)| over rings around p: near 0 only at the centre
// of a checkerboard X-corner, which is point-symmetric.
double asymmetry(const YuvFrame& f, V2d p) {
  double sum = 0;
  int n = 0;
  for (double radius = 1.5; radius <= 4.0; radius += 0.5)
    for (int k = 0; k < 16; ++k, ++n) {
      const double a = k * kPi / 16;
      const V2d d(radius * std::cos(a), radius * std::sin(a));
      sum += std::abs(bilinear(f, p.x + d.x, p.y + d.y) - bilinear(f, p.x - d.x, p.y - d.y));
    }
  return sum / n;
}

// Spread of the grey values on a ring around p: large across an X-corner.
double ringContrast(const YuvFrame& f, V2d p) {
  double lo = 255, hi = 0;
  for (int k = 0; k < 32; ++k) {
    const double a = k * kPi / 16, v = bilinear(f, p.x + 3 * std::cos(a), p.y + 3 * std::sin(a));
    lo = std::min(lo, v), hi = std::max(hi, v);
  }
  return hi - lo;
}

// The position of least asymmetry within +-1 pixel of p, 0.1 pixel steps.
V2d mostSymmetricNear(const YuvFrame& f, V2d p) {
  V2d best = p;
  double bestValue = 1e9;
  for (int j = -10; j <= 10; ++j)
    for (int i = -10; i <= 10; ++i) {
      const V2d q = p + V2d(i * 0.1, j * 0.1);
      const double v = asymmetry(f, q);
      if (v < bestValue) bestValue = v, best = q;
    }
  return best;
}

bool wellInside(const V2d& p, const YuvFrame& f, double margin) {
  return p.x >= margin && p.y >= margin && p.x <= f.width - 1 - margin && p.y <= f.height - 1 - margin;
}

struct CornerCase {
  const char* name;
  double lensFactor, pageAzimuth, elevation;
};

void PrintTo(const CornerCase& c, std::ostream* out) { *out << c.name; }

class XCorners : public testing::TestWithParam<CornerCase> {};

TEST_P(XCorners, TruthCornersAreTheImagesXCorners) {
  const CornerCase& c = GetParam();
  ScanSettings scan;
  scan.lensFactor = c.lensFactor;
  scan.startAzimuth = c.pageAzimuth;
  scan.elevation = c.elevation;
  const FramePose pose = framePose(scan, 0);
  const YuvFrame frame = renderFrame(pose.camera, ObjectShape{}, RenderSettings{}, 0);
  const FrameTruth truth = frameTruth(pose.camera, ObjectShape{}, 0, pose.pageAzimuth);

  int checked = 0;
  for (int i = 0; i < kCornerCount; i += 5) {  // a spread of corners over the board
    const V2d p = truth.corners[i];
    if (!wellInside(p, frame, 8)) continue;
    ++checked;
    const double contrast = ringContrast(frame, p), atCorner = asymmetry(frame, p);
    EXPECT_GT(contrast, 120) << c.name << " corner " << i;
    EXPECT_LT(atCorner, 0.08 * contrast) << c.name << " corner " << i;
    const V2d found = mostSymmetricNear(frame, p);
    EXPECT_LT((found - p).length(), 0.25) << c.name << " corner " << i << " found at " << found.x << "," << found.y;
    // A pixel and a half off, the picture is far from symmetric.
    EXPECT_GT(asymmetry(frame, p + V2d(1.5, 0)), 3 * atCorner) << c.name << " corner " << i;
  }
  EXPECT_GE(checked, 12) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Views, XCorners,
                         testing::Values(CornerCase{"plain", 0.5, 0, 45}, CornerCase{"turned", 0.5, 130, 50},
                                         CornerCase{"pincushion", 0.58, 35, 45}, CornerCase{"barrel", 0.42, 250, 40}),
                         [](const auto& info) { return std::string(info.param.name); });

ObjectShape sphere(double radius) { return ObjectShape{ObjectKind::Sphere, radius, {}, {}, {}}; }
ObjectShape box(V3d size) { return ObjectShape{ObjectKind::Box, 0, size, {}, {}}; }

// The default view from the page's -y side: the camera at about
// (5.5, -11.1, 14.1) looking at the page centre (5.5, 3).
FramePose defaultView() { return framePose(ScanSettings{}, 0); }

struct OcclusionCase {
  const char* name;
  ObjectShape shape;
  int column, row;
  bool visible;
};

void PrintTo(const OcclusionCase& c, std::ostream* out) { *out << c.name; }

class Occlusion : public testing::TestWithParam<OcclusionCase> {};

TEST_P(Occlusion, ObjectHidesTheCornersBehindIt) {
  const OcclusionCase& c = GetParam();
  const FramePose pose = defaultView();
  const FrameTruth truth = frameTruth(pose.camera, c.shape, 0, 0);
  const int i = c.row * kCornerColumns + c.column;
  EXPECT_EQ(truth.visible[i], c.visible);
  // The picture agrees: at a hidden corner the camera sees the (coloured)
  // object, at a visible one the (grey) page.
  const V3d seen = traceRay(pose.camera, c.shape, truth.corners[i]);
  const bool grey = seen.x == seen.y && seen.y == seen.z;
  EXPECT_EQ(grey, c.visible);
}

INSTANTIATE_TEST_SUITE_P(Shapes, Occlusion,
                         testing::Values(
                             // The rays to corners just beyond the page centre graze the top of
                             // the sphere or pass through the box; corners in front stay clear.
                             OcclusionCase{"sphereBehind", sphere(2.0), 5, 4, false},
                             OcclusionCase{"sphereTop", sphere(2.0), 6, 6, false},
                             OcclusionCase{"sphereFront", sphere(2.0), 5, 0, true},
                             OcclusionCase{"sphereSide", sphere(2.0), 1, 3, true},
                             OcclusionCase{"boxBehind", box(V3d(3, 2, 2.5)), 5, 5, false},
                             OcclusionCase{"boxFront", box(V3d(3, 2, 2.5)), 5, 1, true},
                             OcclusionCase{"boxBeside", box(V3d(3, 2, 2.5)), 9, 5, true},
                             OcclusionCase{"nothing", ObjectShape{}, 5, 4, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Occlusion, EveryCornerAgreesWithTheRenderedRay) {
  ScanSettings scan;
  scan.frames = 6;
  for (const ObjectShape& shape : {sphere(2.5), box(V3d(4, 3, 3))}) {
    int hidden = 0;
    for (int f = 0; f < scan.frames; ++f) {
      const FramePose pose = framePose(scan, f);
      const FrameTruth truth = frameTruth(pose.camera, shape, f, pose.pageAzimuth);
      for (int i = 0; i < kCornerCount; ++i) {
        const V3d seen = traceRay(pose.camera, shape, truth.corners[i]);
        EXPECT_EQ(seen.x == seen.y && seen.y == seen.z, truth.visible[i]) << "frame " << f << " corner " << i;
        hidden += !truth.visible[i];
      }
    }
    EXPECT_GT(hidden, 0);
  }
}

TEST(Render, ObjectAppearsInColourOnTheGreyPage) {
  const FramePose pose = defaultView();
  const YuvFrame empty = renderFrame(pose.camera, ObjectShape{}, RenderSettings{}, 0);
  const YuvFrame withSphere = renderFrame(pose.camera, sphere(2.0), RenderSettings{}, 0);
  const auto top = *pose.camera.project(V3d(kPageCentreX, kPageCentreY, 2.0));
  const size_t i = static_cast<size_t>(std::lround(top.y)) * empty.width + std::lround(top.x);
  EXPECT_EQ(empty.cb[i], 128);
  EXPECT_EQ(empty.cr[i], 128);
  EXPECT_GT(std::abs(withSphere.cb[i] - 128) + std::abs(withSphere.cr[i] - 128), 10);
  // Far from the sphere nothing changes.
  EXPECT_EQ(empty.y[5 * empty.width + 5], withSphere.y[5 * empty.width + 5]);
}

// Full-range levels without falloff: the frames of earlier versions.
RenderSettings idealLook() { return RenderSettings{.look = Look::Ideal}; }

TEST(Render, IdealLookPaperIsWhiteAndTableDarker) {
  const FramePose pose = defaultView();
  const YuvFrame frame = renderFrame(pose.camera, ObjectShape{}, idealLook(), 0);
  const auto lumaAt = [&](V3d point) {
    const V2d p = *pose.camera.project(point);
    return frame.y[static_cast<size_t>(std::lround(p.y)) * frame.width + std::lround(p.x)];
  };
  EXPECT_EQ(lumaAt(V3d(5.5, -2.2, 0)), 230);   // paper margin below the board
  EXPECT_EQ(lumaAt(V3d(-0.5, -0.5, 0)), 230);  // white corner square
  EXPECT_EQ(lumaAt(V3d(-0.5, 0.5, 0)), 15);    // black square
  EXPECT_LT(lumaAt(V3d(5.5, -4.0, 0)), 100);   // table beyond the paper
}

// FNV-1a of a plane.
uint64_t planeHash(const std::vector<uint8_t>& plane) {
  uint64_t h = 14695981039346656037ull;
  for (const uint8_t v : plane) h = (h ^ v) * 1099511628211ull;
  return h;
}

TEST(Render, IdealLookKeepsEarlierFramesByteForByte) {
  // Hashes of the luma of frames rendered before the camera look existed
  // (the second frame of a 160 x 120 scan): the tests that pin exact grey
  // values rely on these bytes.
  ScanSettings scan;
  scan.frames = 2;
  scan.width = 160, scan.height = 120;
  const FramePose pose = framePose(scan, 1);
  const RenderSettings effects{.blurSigma = 0.8, .noiseSigma = 3, .gradient = 0.3, .look = Look::Ideal};
  EXPECT_EQ(planeHash(renderFrame(pose.camera, sphere(2.0), idealLook(), 1).y), 9464168733262822594u);
  EXPECT_EQ(planeHash(renderFrame(pose.camera, box(V3d(3, 2, 2.5)), effects, 1).y), 13661847662009333847u);
}

// The grey level at the truth position of a page point, and the mean over
// the 5 x 5 pixels there.
double meanLumaAt(const YuvFrame& f, const FramePose& pose, V3d point) {
  const V2d p = *pose.camera.project(point);
  double sum = 0;
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -2; dx <= 2; ++dx)
      sum += f.y[static_cast<size_t>(std::lround(p.y) + dy) * f.width + std::lround(p.x) + dx];
  return sum / 25;
}

TEST(Render, CameraLookHasAWebcamsLevelsAndFalloff) {
  const FramePose pose = defaultView();
  const YuvFrame frame = renderFrame(pose.camera, ObjectShape{}, RenderSettings{}, 0);
  // Near the frame centre: a white and a black square of the middle of the board.
  EXPECT_NEAR(meanLumaAt(frame, pose, V3d(5.5, 3.5, 0)), 218, 3);
  EXPECT_NEAR(meanLumaAt(frame, pose, V3d(6.5, 3.5, 0)), 60, 2);
  EXPECT_EQ(*std::min_element(frame.y.begin(), frame.y.end()) >= 16, true);
  EXPECT_EQ(*std::max_element(frame.y.begin(), frame.y.end()) <= 235, true);
  // The paper margin near the frame's lower corners is darker than white squares in the centre.
  const V2d corner = *pose.camera.project(V3d(-1.6, -2.0, 0));
  ASSERT_GT(corner.y, 380);
  EXPECT_LT(meanLumaAt(frame, pose, V3d(-1.6, -2.0, 0)), 205);
  // A dim room: the paper at about half the light above the black level.
  const YuvFrame dim = renderFrame(pose.camera, ObjectShape{}, RenderSettings{.exposure = 0.5}, 0);
  EXPECT_NEAR(meanLumaAt(dim, pose, V3d(5.5, 3.5, 0)), 49 + 0.5 * (218 - 49), 3);
}

TEST(Render, MotionBlurSmearsAlongItsDirectionOnly) {
  const FramePose pose = defaultView();
  // Squared steps between neighbours along the rows and down the columns
  // (a smear spreads a step over several smaller ones).
  const auto steps = [](const YuvFrame& f) {
    double across = 0, down = 0;
    for (int y = 0; y + 1 < f.height; ++y)
      for (int x = 0; x + 1 < f.width; ++x) {
        const size_t i = static_cast<size_t>(y) * f.width + x;
        across += std::pow(f.y[i + 1] - f.y[i], 2);
        down += std::pow(f.y[i + f.width] - f.y[i], 2);
      }
    return std::pair{across, down};
  };
  const auto [sharpAcross, sharpDown] = steps(renderFrame(pose.camera, ObjectShape{}, RenderSettings{}, 0));
  const auto [across, down] =
      steps(renderFrame(pose.camera, ObjectShape{}, RenderSettings{.motionBlur = 8, .motionAngle = 0}, 0));
  // The smear takes most of the steps along it and few across it (the
  // board's edges are slanted, so it takes some).
  EXPECT_LT(across / sharpAcross, 0.5 * down / sharpDown);
  const auto [tiltedAcross, tiltedDown] =
      steps(renderFrame(pose.camera, ObjectShape{}, RenderSettings{.motionBlur = 8, .motionAngle = 90}, 0));
  EXPECT_LT(tiltedDown / sharpDown, 0.5 * tiltedAcross / sharpAcross);
}

RenderSettings allEffects(uint64_t seed) {
  RenderSettings r;
  r.supersample = 2;
  r.blurSigma = 0.8;
  r.noiseSigma = 3.0;
  r.gradient = 0.3;
  r.seed = seed;
  r.motionBlur = 2;
  r.motionAngle = 30;
  r.jpegQuality = 70;
  return r;
}

TEST(Render, SameSettingsGiveTheSameBytes) {
  const FramePose pose = defaultView();
  const YuvFrame a = renderFrame(pose.camera, sphere(2.0), allEffects(7), 3);
  const YuvFrame b = renderFrame(pose.camera, sphere(2.0), allEffects(7), 3);
  EXPECT_EQ(a.y, b.y);
  EXPECT_EQ(a.cb, b.cb);
  EXPECT_EQ(a.cr, b.cr);
  EXPECT_NE(a.y, renderFrame(pose.camera, sphere(2.0), allEffects(8), 3).y);
  EXPECT_NE(a.y, renderFrame(pose.camera, sphere(2.0), allEffects(7), 4).y);
}

TEST(Render, NoiseHasTheAskedSpreadOnLumaOnly) {
  const FramePose pose = defaultView();
  RenderSettings noisy;
  noisy.supersample = 1;
  noisy.noiseSigma = 5.0;
  const YuvFrame clean = renderFrame(pose.camera, ObjectShape{}, RenderSettings{1}, 0);
  const YuvFrame frame = renderFrame(pose.camera, ObjectShape{}, noisy, 0);
  double sum = 0, sumSquares = 0;
  int n = 0;
  for (size_t i = 0; i < clean.y.size(); ++i) {
    if (clean.y[i] < 20 || clean.y[i] > 235) continue;  // clipping would narrow the spread
    const double d = frame.y[i] - clean.y[i];
    sum += d, sumSquares += d * d, ++n;
  }
  ASSERT_GT(n, 10000);
  EXPECT_NEAR(sum / n, 0.0, 0.1);
  EXPECT_NEAR(std::sqrt(sumSquares / n), 5.0, 0.15);
  EXPECT_EQ(frame.cb, clean.cb);
}

TEST(Render, BlurSoftensEdgesAndKeepsBrightness) {
  const FramePose pose = defaultView();
  RenderSettings blurred;
  blurred.blurSigma = 1.5;
  const YuvFrame sharp = renderFrame(pose.camera, ObjectShape{}, RenderSettings{}, 0);
  const YuvFrame soft = renderFrame(pose.camera, ObjectShape{}, blurred, 0);
  const auto steepest = [](const YuvFrame& f) {
    int most = 0;
    for (size_t i = 1; i < f.y.size(); ++i) most = std::max(most, std::abs(f.y[i] - f.y[i - 1]));
    return most;
  };
  EXPECT_LT(steepest(soft), steepest(sharp) * 2 / 3);
  const auto mean = [](const YuvFrame& f) {
    double s = 0;
    for (const auto v : f.y) s += v;
    return s / f.y.size();
  };
  EXPECT_NEAR(mean(soft), mean(sharp), 0.5);
}

TEST(Render, LightingGradientBrightensTowardsTheLowerRight) {
  const FramePose pose = defaultView();
  RenderSettings lit;
  lit.gradient = 0.4;
  const YuvFrame flat = renderFrame(pose.camera, ObjectShape{}, RenderSettings{}, 0);
  const YuvFrame frame = renderFrame(pose.camera, ObjectShape{}, lit, 0);
  const size_t topLeft = 2 * flat.width + 2, bottomRight = (flat.height - 3) * static_cast<size_t>(flat.width) - 3;
  EXPECT_LT(frame.y[topLeft], flat.y[topLeft]);
  EXPECT_GT(frame.y[bottomRight], flat.y[bottomRight]);
}

TEST(Render, RejectsSettingsOutOfRange) {
  const FramePose pose = defaultView();
  const std::pair<RenderSettings, std::string> bad[] = {
      {{0}, "synth: supersample 0 is not in 1..16"},
      {{17}, "synth: supersample 17 is not in 1..16"},
      {{4, -1.0}, "synth: blur -1 is not in 0..20 pixels"},
      {{4, 21.0}, "synth: blur 21 is not in 0..20 pixels"},
      {{4, 0.0, NAN}, "synth: noise nan is not in 0..100 grey levels"},
      {{4, 0.0, 0.0, 1.5}, "synth: gradient 1.5 is not in -1..1"},
      {{.exposure = 0.05}, "synth: exposure 0.05 is not in 0.1..2"},
      {{.exposure = NAN}, "synth: exposure nan is not in 0.1..2"},
      {{.motionBlur = -1}, "synth: motion blur -1 is not in 0..40 pixels"},
      {{.motionBlur = 41}, "synth: motion blur 41 is not in 0..40 pixels"},
      {{.motionAngle = INFINITY}, "synth: motion angle is not a number"},
      {{.jpegQuality = -1}, "synth: JPEG quality -1 is not in 0..100"},
      {{.jpegQuality = 101}, "synth: JPEG quality 101 is not in 0..100"}};
  for (const auto& c : bad) EXPECT_EQ(thrown([&] { renderFrame(pose.camera, ObjectShape{}, c.first, 0); }), c.second);
  EXPECT_EQ(thrown([&] { renderFrame(pose.camera, sphere(0.0), RenderSettings{}, 0); }),
            "synth: sphere radius 0 is not positive");
  EXPECT_EQ(thrown([&] { renderFrame(pose.camera, box(V3d(1, INFINITY, 1)), RenderSettings{}, 0); }),
            "synth: box size 1 x inf x 1 is not positive");
}

}  // namespace
}  // namespace synth

}  // namespace quorel
