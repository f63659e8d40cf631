// A frame taken at a coarse scale: its samples are the frame's own at every
// step-th pixel and row (a YUYV frame keeps a U and a V for each pair), and
// its pose sees the page at a coarse pixel where the frame's pose sees it at
// the pixel taken.

#include <gtest/gtest.h>

#include <string>

#include "geometry/lens_model.h"
#include "geometry/pose_matrix.h"
#include "quorel/tree.h"
#include "scan/preview/coarse_page_evidence.h"
#include "scan/store_streams.h"

namespace quorel {

namespace {

struct ScaleCase {
  const char* name;
  int32_t width, height, step;
  bool yuyv;
  double lensFactor;
  int32_t scaledWidth, scaledHeight;
};

// Sample of pixel (x, y): luma x + 3 y (mod 256), the high byte the pixel's
// own number (mod 256), so that a sample taken from the wrong place shows.
uint16_t sampleAt(int32_t x, int32_t y) {
  return static_cast<uint16_t>(((x * 7 + y * 13) & 0xff) << 8 | ((x + 3 * y) & 0xff));
}

class ScaledFrameTest : public testing::TestWithParam<ScaleCase> {};

TEST_P(ScaledFrameTest, TakesEveryStepthPixelAndSeesThePageThere) {
  const ScaleCase& c = GetParam();
  const StreamShape shape{c.width, c.height, c.yuyv};
  cArray samples(tUshort, c.width, c.height, 1);
  for (int32_t y = 0; y < c.height; ++y)
    for (int32_t x = 0; x < c.width; ++x) samples.as<uint16_t>()[y * c.width + x] = sampleAt(x, y);
  const CameraPose pose = orbitCamera(30, c.width, c.height, c.lensFactor).detectionPose();

  const ScaledFrame scaled = scaledFrame(samples, shape, pose, c.step);
  ASSERT_EQ(scaled.shape.width, c.scaledWidth);
  ASSERT_EQ(scaled.shape.height, c.scaledHeight);
  EXPECT_EQ(scaled.shape.yuyv, c.yuyv);
  ASSERT_EQ(scaled.samples.nx, c.scaledWidth);
  ASSERT_EQ(scaled.samples.ny, c.scaledHeight);
  for (int32_t y = 0; y < c.scaledHeight; ++y)
    for (int32_t x = 0; x < c.scaledWidth; ++x) {
      const int32_t fx = x * c.step, fy = y * c.step;
      const uint16_t got = scaled.samples.as<uint16_t>()[y * c.scaledWidth + x];
      ASSERT_EQ(got & 0xff, sampleAt(fx, fy) & 0xff) << x << ", " << y;
      if (c.yuyv) {
        // U on even pixels, V on odd ones: of the pair the pixel taken lies in.
        const int32_t pair = fx & ~1;
        ASSERT_EQ(got >> 8, sampleAt((x & 1) == 0 ? pair : pair + 1, fy) >> 8) << x << ", " << y;
      } else {
        ASSERT_EQ(got >> 8, sampleAt(fx, fy) >> 8) << x << ", " << y;
      }
    }

  // The page point each pose sees at the pixel taken.
  PoseMatrix full = PoseMatrix::forFrame(c.width, c.height, pose);
  PoseMatrix coarse = PoseMatrix::forFrame(scaled.shape.width, scaled.shape.height, scaled.pose);
  const LensModel fullLens = LensModel::ofPose(pose, c.width);
  const LensModel coarseLens = LensModel::ofPose(scaled.pose, scaled.shape.width);
  double worst = 0;
  int compared = 0;
  for (int32_t y = 0; y < c.scaledHeight; y += 7)
    for (int32_t x = 0; x < c.scaledWidth; x += 7) {
      const Imath::V2d f = fullLens.correctedPixel(Imath::V2d(x * c.step, y * c.step));
      const Imath::V2d q = coarseLens.correctedPixel(Imath::V2d(x, y));
      const std::optional<Imath::V3d> a = full.unprojectToBoard(f.x, f.y);
      const std::optional<Imath::V3d> b = coarse.unprojectToBoard(q.x, q.y);
      if (!a || !b) continue;
      ++compared;
      worst = std::max(worst, (*a - *b).length());
    }
  ASSERT_GT(compared, 100);
  // A tenth of a coarse pixel on the page, some 0.006 cells at this distance.
  EXPECT_LT(worst, 0.006);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScaledFrameTest,
    testing::Values(ScaleCase{"luma_whole", 320, 240, 1, false, 0.5, 320, 240},
                    ScaleCase{"luma_half", 640, 480, 2, false, 0.5, 320, 240},
                    ScaleCase{"yuyv_half_barrel", 640, 480, 2, true, 0.42, 320, 240},
                    ScaleCase{"yuyv_quarter", 800, 600, 4, true, 0.5, 200, 150},
                    ScaleCase{"luma_sixth", 1920, 1080, 6, false, 0.45, 320, 180}),
    [](const testing::TestParamInfo<ScaleCase>& info) { return std::string(info.param.name); });

struct StepCase {
  int32_t width, height;
  bool yuyv;
  int32_t step;
};

class SightStepTest : public testing::TestWithParam<StepCase> {};

// The least step that maps the pose model exactly; the whole frame when
// none does.
TEST_P(SightStepTest, IsTheLeastExactStepWithinTheWidth) {
  const StepCase& c = GetParam();
  EXPECT_EQ(sightStep(StreamShape{c.width, c.height, c.yuyv}, kMostSightWidth), c.step);
}

INSTANTIATE_TEST_SUITE_P(Shapes, SightStepTest,
                         testing::Values(StepCase{640, 480, true, 2}, StepCase{320, 240, false, 1},
                                         StepCase{800, 600, true, 4},    // 3 does not divide 800
                                         StepCase{1920, 1080, false, 6}, StepCase{1280, 720, true, 4},
                                         StepCase{960, 720, true, 3},
                                         StepCase{641, 481, false, 1},   // nothing divides both
                                         StepCase{2, 2, false, 1}));

}  // namespace

}  // namespace quorel
