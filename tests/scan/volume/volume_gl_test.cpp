// The GPU back-projection against independent computations on the CPU, and
// the volume build of the store.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <vector>

#include "core/gl/gl_fixture.h"
#include "detect/detection.h"
#include "quorel/chain.h"
#include "quorel/settings.h"
#include "quorel/texture.h"
#include "quorel/texture_stack.h"
#include "scan/frames/cube_geometry.h"
#include "scan/store_fixture.h"
#include "scan/volume/back_projection.h"
#include "support/intern_records.h"
#include "support/thrown.h"

namespace quorel {

namespace {

constexpr int kGrid = 32;  // the slice grid of the back-projection program

struct SmallVolume {
  int32_t side, slices;
};

std::vector<float> readStack(TextureStack& stack) {
  const std::size_t perSlice = stack.floatsPerSlot();
  std::vector<float> values(perSlice * static_cast<std::size_t>(stack.count()));
  for (int32_t j = 0; j < stack.count(); ++j)
    stack.read(std::span<float>(values).subspan(perSlice * static_cast<std::size_t>(j), perSlice), j);
  getGPU()->unsetTarget();
  return values;
}

BackProjectionFrame frameOf(const synth::SynthCamera& camera, const CubePlacement& cube, float weight) {
  const CameraPose pose = detectionFromMap(detectionOf(camera)).pose;
  const PoseMatrix m = cubeFrameMatrix(camera.width(), camera.height(), pose, cube);
  return {m.product(), m.viewport(), LensModel::ofPose(pose, camera.width()), weight};
}

// The program's camera pixel of volume point (u, v, w), as its vertex stage
// computes it.
Imath::V2d programPixel(const BackProjectionFrame& f, double u, double v, double w) {
  const Vector4 res = transform(f.volumeToClip, {u, v, w, 1});
  const double x = f.viewport[2] * (res[0] / res[3] + 1) * 0.5 + f.viewport[0];
  const double y = f.viewport[3] * (res[1] / res[3] + 1) * 0.5 + f.viewport[1];
  return f.lens.rawPixel({x, y});
}

// A rectangle texture lookup at (x, y): bilinear between texel centres
// (which sit at + 0.5), clamped to the edge.
double sample(const std::vector<float>& image, int32_t w, int32_t h, double x, double y, bool linear) {
  const auto at = [&](int32_t i, int32_t j) {
    return static_cast<double>(image[static_cast<std::size_t>(std::clamp(j, 0, h - 1) * w + std::clamp(i, 0, w - 1))]);
  };
  if (!linear) return at(static_cast<int32_t>(std::floor(x)), static_cast<int32_t>(std::floor(y)));
  const double tx = x - 0.5, ty = y - 0.5;
  const auto i = static_cast<int32_t>(std::floor(tx)), j = static_cast<int32_t>(std::floor(ty));
  const double fx = tx - i, fy = ty - j;
  return (1 - fx) * (1 - fy) * at(i, j) + fx * (1 - fy) * at(i + 1, j) + (1 - fx) * fy * at(i, j + 1) +
         fx * fy * at(i + 1, j + 1);
}

// The slice pass on the CPU: per texel, the camera pixel interpolated over
// the triangle of the slice grid that covers the texel centre, the edge
// image sampled there, weighted and added.
void cpuSlicePass(std::vector<double>& volume, const SmallVolume& size, const std::vector<float>& edges, int32_t w,
                  int32_t h, bool linear, const BackProjectionFrame& f) {
  for (int32_t j = 0; j < size.slices; ++j) {
    const double depth = static_cast<double>(j) / size.slices;
    for (int32_t y = 0; y < size.side; ++y)
      for (int32_t x = 0; x < size.side; ++x) {
        const double gu = (x + 0.5) / size.side * kGrid, gv = (y + 0.5) / size.side * kGrid;
        const double t = std::floor(gu), s = std::floor(gv), a = gu - t, b = gv - s;
        const auto corner = [&](double dt, double ds) {
          return programPixel(f, (t + dt) / kGrid, (s + ds) / kGrid, depth);
        };
        Imath::V2d p;
        if (a + b <= 1) {  // the triangle (t, s), (t, s + 1), (t + 1, s) of the strip
          const Imath::V2d p00 = corner(0, 0), p10 = corner(1, 0), p01 = corner(0, 1);
          for (int k = 0; k < 2; ++k) p[k] = p00[k] + a * (p10[k] - p00[k]) + b * (p01[k] - p00[k]);
        } else {
          const Imath::V2d p11 = corner(1, 1), p10 = corner(1, 0), p01 = corner(0, 1);
          for (int k = 0; k < 2; ++k) p[k] = p11[k] + (1 - a) * (p01[k] - p11[k]) + (1 - b) * (p10[k] - p11[k]);
        }
        volume[static_cast<std::size_t>((j * size.side + y) * size.side + x)] +=
            f.weight * sample(edges, w, h, p[0], p[1], linear);
      }
  }
}

using BackProjectionTest = GlTest;

// The same sum as the CPU's inverse lens gives (a square or division term included)
// whether the slices are drawn one a pass, in runs of three
// (16 slices: the last run is short) or as many as the driver draws at once.
TEST_F(BackProjectionTest, MatchesACpuReferenceOfTheSlicePass) {
  constexpr int32_t w = 48, h = 40;
  const SmallVolume size{32, 16};
  std::vector<float> edges(static_cast<std::size_t>(w * h));
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      edges[static_cast<std::size_t>(y * w + x)] = 0.5f + 0.4f * std::sin(x / 7.0f) * std::cos(y / 5.0f);
  Texture edgeTexture(kTexF1x32, w, h);
  uploadFloats(edgeTexture, edges);

  const CubePlacement cube;
  // The third frame's lens has a square term: the program takes the Newton
  // steps of the inverse.
  BackProjectionFrame bent = frameOf(orbitCamera(270, w, h, 0.5), cube, 0.3f);
  bent.lens = LensModel(bent.lens.centerX(), bent.lens.centerY(), 0.51f, w, 0.2);
  // The fourth's a wide-angle lens's division term, the quadratic's root its start.
  BackProjectionFrame wide = frameOf(orbitCamera(210, w, h, 0.5), cube, 0.4f);
  wide.lens = LensModel(wide.lens.centerX(), wide.lens.centerY(), 0.5f, w, 0, -0.35);
  const BackProjectionFrame frames[] = {frameOf(orbitCamera(30, w, h, 0.42), cube, 0.5f),
                                        frameOf(orbitCamera(150, w, h, 0.58), cube, 0.25f), bent, wide};
  std::vector<double> expected(static_cast<std::size_t>(size.side * size.side * size.slices));
  for (const BackProjectionFrame& f : frames)
    cpuSlicePass(expected, size, edges, w, h, edgeTexture.filter == GL_LINEAR, f);
  double largest = 0;
  for (const double v : expected) largest = std::max(largest, std::fabs(v));
  ASSERT_GT(largest, 0.3);

  for (const int slicesPerPass : {1, 3, 0}) {
    SCOPED_TRACE(slicesPerPass);
    BackProjection pass(slicesPerPass);
    TextureStack volume(size.side, size.side, size.slices, kTexF1x32);
    clearSlotsToZero(volume, 0, size.slices);
    for (const BackProjectionFrame& f : frames) pass.run(volume, edgeTexture, f);
    EXPECT_FALSE(glIsEnabled(GL_BLEND)) << "the blending is left as it was";
    const std::vector<float> result = readStack(volume);
    ASSERT_EQ(result.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
      ASSERT_NEAR(result[i], expected[i], 1e-3 * largest) << "voxel " << i;
  }
}

TEST_F(BackProjectionTest, TakesAtMostTheSlicesTheDriverDrawsAtOnce) {
  EXPECT_GE(BackProjection().slicesPerPass(), 1);
  EXPECT_LE(BackProjection().slicesPerPass(), BackProjection::kMostSlicesPerPass);
  EXPECT_EQ(BackProjection(2).slicesPerPass(), 2);
  EXPECT_NE(thrown([] { BackProjection(-1); }).find("BackProjection: -1 slices per pass"), std::string::npos);
  EXPECT_NE(thrown([] { BackProjection(BackProjection::kMostSlicesPerPass + 1); }).find("slices per pass, 0.."),
            std::string::npos);
}

// Independent of the pose model: the synthetic camera itself says which
// pixel sees each voxel centre.
TEST_F(BackProjectionTest, OneBrightPixelLightsTheVoxelsOnItsRay) {
  constexpr int32_t w = 64, h = 48, px = 40, py = 20;
  const SmallVolume size{64, 64};
  std::vector<float> edges(static_cast<std::size_t>(w * h), 0.0f);
  edges[static_cast<std::size_t>(py * w + px)] = 1.0f;
  Texture edgeTexture(kTexF1x32, w, h);
  ASSERT_EQ(edgeTexture.filter, static_cast<GLenum>(GL_LINEAR)) << "the footprint below assumes linear filtering";
  uploadFloats(edgeTexture, edges);
  TextureStack volume(size.side, size.side, size.slices, kTexF1x32);
  clearSlotsToZero(volume, 0, size.slices);

  const CubePlacement cube;
  const synth::SynthCamera camera = orbitCamera(200, w, h, 0.45);
  constexpr float kWeight = 1.0f / 4;  // one of the four frames of its bin
  BackProjection().run(volume, edgeTexture, frameOf(camera, cube, kWeight));
  const std::vector<float> result = readStack(volume);

  int lit = 0;
  float largest = 0;
  for (int32_t j = 0; j < size.slices; ++j)
    for (int32_t y = 0; y < size.side; ++y)
      for (int32_t x = 0; x < size.side; ++x) {
        const Imath::V3d point(cube.offsetX - cube.sizeX / 2 + cube.sizeX * (x + 0.5) / size.side,
                               cube.offsetY - cube.sizeY / 2 + cube.sizeY * (y + 0.5) / size.side,
                               cube.sizeZ * static_cast<double>(j) / size.slices);
        const std::optional<Imath::V2d> q = camera.project(point);
        ASSERT_TRUE(q.has_value());
        // The texel's centre lies at (px + 0.5, py + 0.5) in texture coordinates.
        const double dx = std::fabs(q->x - (px + 0.5)), dy = std::fabs(q->y - (py + 0.5));
        const float value = result[static_cast<std::size_t>((j * size.side + y) * size.side + x)];
        const double footprint = std::max(0.0, 1 - dx) * std::max(0.0, 1 - dy);
        if (dx > 1.05 || dy > 1.05) {
          ASSERT_EQ(value, 0.0f) << x << " " << y << " " << j;
        } else if (footprint > 0.2) {
          ASSERT_NEAR(value, kWeight * footprint, 0.05 * kWeight) << x << " " << y << " " << j;
          ++lit;
        }
        largest = std::max(largest, value);
      }
  EXPECT_GT(lit, 50);
  EXPECT_LE(largest, kWeight * 1.0001f);
  EXPECT_GT(largest, kWeight * 0.8f);
}

class VolumeBuild : public StoreTest {
 protected:
  // A small synthetic scan of the sphere, frames at turn / frames degrees apart.
  static synth::SynthScan sphereScan(int frames, double turn) {
    synth::SynthScan job;
    job.scan.frames = frames;
    job.scan.width = 160;
    job.scan.height = 120;
    job.scan.turn = turn;
    job.object.kind = synth::ObjectKind::Sphere;
    job.render.supersample = 1;
    return job;
  }

  // Replays header, `frames` and the end, then builds.
  std::vector<float> buildFrom(const std::vector<pnt>& frames) {
    storage_->onEvent(lumaHeader(160, 120));
    for (const pnt& f : frames) storage_->onEvent(f);
    storage_->onEvent(makeMessage(0x1004));
    storage_->buildVolume();
    return readVolume();
  }
};

// Each frame counts 1 / the frames of its bin: three copies of a frame in
// one bin give the volume of the frame alone.
TEST_F(VolumeBuild, FramesAreWeightedByTheirBin) {
  const pnt frame = renderedFrame(sphereScan(1, 0), 0);
  const std::vector<float> single = buildFrom({frame});
  const std::vector<float> tripled = buildFrom({frame, frame, frame});
  ASSERT_EQ(storage_->intake().bins().usedBins(), 1);
  double largest = 0, difference = 0;
  for (std::size_t i = 0; i < single.size(); ++i) {
    largest = std::max(largest, static_cast<double>(std::fabs(single[i])));
    difference = std::max(difference, static_cast<double>(std::fabs(single[i] - tripled[i])));
  }
  EXPECT_GT(largest, 0.5);
  EXPECT_LT(difference, 1e-5 * largest);
  EXPECT_EQ(events_.count(ScanStage::Volume), 2);
  EXPECT_FALSE(storage_->busy());
}

// Browsing frames (the frame slider) never adds to the volume, also while a
// stream is running.
TEST_F(VolumeBuild, BrowsingFramesLeavesTheVolume) {
  const synth::SynthScan job = sphereScan(2, 90);
  const std::vector<float> built = buildFrom({renderedFrame(job, 0), renderedFrame(job, 1)});
  storage_->processFrame(1);
  EXPECT_EQ(storage_->currentFrame(), 1);
  const std::string path = dir_.file("running.ns");
  writeStream(path, orbitStream(10, 30, true));
  storage_->startSource(path);
  ASSERT_TRUE(storage_->pumpSource(false));
  ASSERT_TRUE(storage_->busy());
  storage_->processFrame(0);
  EXPECT_EQ(readVolume(), built);
  storage_->processFrame(99);  // clamped to the last stored frame
  EXPECT_EQ(storage_->currentFrame(), storage_->storedFrames() - 1);
}

TEST_F(VolumeBuild, AFailedBuildDoesNotStayBusy) {
  const synth::SynthScan job = sphereScan(1, 0);
  storage_->onEvent(lumaHeader(160, 120));
  storage_->onEvent(renderedFrame(job, 0));
  storage_->onEvent(makeMessage(0x1004));
  events_.failDisplay = "display gone";  // the first progress redraw fails
  EXPECT_EQ(thrown([&] { storage_->buildVolume(); }), "display gone");
  EXPECT_FALSE(storage_->busy());
  storage_->buildVolume();
  EXPECT_EQ(events_.count(ScanStage::Volume), 1);
  EXPECT_EQ(events_.displays, 1 + 25 + 1);  // the failed one, 25 progress redraws, the last
}

TEST_F(VolumeBuild, NothingToBuildWithoutFrames) {
  storage_->buildVolume();
  EXPECT_NE(trace_.str().find("no captured frames"), std::string::npos);
  EXPECT_EQ(events_.count(ScanStage::Volume), 0);
}

// The slices are drawn scaled by 1 / sliceScale: not before anything of the
// stream was back-projected (sliceScale 0), and then with the configured
// "scale", which must exist. With debugging the build leaves "res.ns".
TEST_F(VolumeBuild, SlicesAreDrawnOnlyWithSomethingToScale) {
  // "res.ns" goes to the debug folder, never to the working folder.
  const TempDir working;
  std::optional<WorkIn> inWorkingFolder(std::in_place, working.path());
  storage_->setDebugFolder(dir_.path());
  setDebugLevel(1);
  storage_->onEvent(lumaHeader(160, 120));
  EXPECT_EQ(storage_->volume().sliceScale(), 0.0f);
  ScanSettings withoutSlices = storage_->settings();
  withoutSlices.slices.reset();
  storage_->setSettings(withoutSlices);
  EXPECT_EQ(thrown([&] { storage_->drawSlices(); }), "<nothing thrown>");
  storage_->onEvent(renderedFrame(sphereScan(1, 0), 0));
  storage_->onEvent(makeMessage(0x1004));
  storage_->buildVolume();
  EXPECT_EQ(storage_->volume().sliceScale(), 256.0f);
  EXPECT_EQ(thrown([&] { storage_->drawSlices(); }), "[scale] not found");
  inWorkingFolder.reset();
  EXPECT_EQ(working.entryCount(), 0u);
  const std::vector<pnt> dump = readInternRecords(dir_.file("res.ns"));
  ASSERT_EQ(dump.size(), 258u);
  EXPECT_EQ(dump[1].child("data").rCa().nx, 256);
  EXPECT_EQ(eventTypeOf(dump[257]), 0x1004);
}

}  // namespace

}  // namespace quorel
