// The page mask of synthetic frames against what the renderer put at every
// pixel: a pixel classed Page must show the page (a single wrong one would
// carve the object), most of the visible page must be classed Page, and the
// object's shadow is never taken for the object.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "scan/carve/page_mask.h"
#include "scan/store_streams.h"
#include "tools/synth/frame_samples.h"
#include "tools/synth/printed_page.h"
#include "tools/synth/synth_object.h"
#include "tools/synth/synth_render.h"
#include "tools/synth/synth_scan.h"

namespace quorel {

namespace {

using synth::ObjectKind;

// What the renderer put at a pixel's centre.
enum class Truth { Object, Page, Shadow, Off };

struct MaskCase {
  std::string name;
  ObjectKind object;
  synth::SampleFormat format = synth::SampleFormat::Yuyv;
  double shadow = 0;
  double exposure = 1;
  double noise = 0;
  BoardSize board{};  // the printed board
};

struct Tally {
  int objectAsPage = 0, rimAsPage = 0, objectSeen = 0, pageSeen = 0, pageAsPage = 0, shadowSeen = 0, shadowAsNotPage = 0;
};

// Where the ray of pixel (x, y) meets the page plane, a hair above it; only
// for a ray that points down.
Imath::V3d pagePointOf(const synth::SynthCamera& camera, int x, int y) {
  const Imath::V3d origin = camera.position(), direction = camera.rayDirection(Imath::V2d(x, y));
  return origin + direction * (-origin.z / direction.z) + Imath::V3d(0, 0, 1e-6);
}

Truth truthAt(const synth::SynthCamera& camera, const synth::ObjectShape& shape, int x, int y,
              const BoardSize& board = {}) {
  const Imath::V3d origin = camera.position(), direction = camera.rayDirection(Imath::V2d(x, y));
  if (synth::intersectObject(shape, origin, direction)) return Truth::Object;
  if (!(direction.z < 0)) return Truth::Off;
  const Imath::V3d page = pagePointOf(camera, x, y);
  if (page.x < -1.5 || page.x > board.columns + 0.5 || page.y < -1.5 || page.y > board.rows + 0.5) return Truth::Off;
  return synth::intersectObject(shape, page, synth::lampDirection(camera)) ? Truth::Shadow : Truth::Page;
}

// How many of a pixel's four neighbours show the object.
int objectNeighbours(const synth::SynthCamera& camera, const synth::ObjectShape& shape, int x, int y) {
  int showing = 0;
  for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}})
    showing += truthAt(camera, shape, x + dx, y + dy) == Truth::Object ? 1 : 0;
  return showing;
}

bool onOutline(const synth::SynthCamera& camera, const synth::ObjectShape& shape, int x, int y) {
  return objectNeighbours(camera, shape, x, y) < 4;
}

Tally classifyFrames(const MaskCase& c) {
  synth::SynthScan job;
  job.scan.frames = 8;
  job.object.kind = c.object;
  job.render.supersample = 2;
  job.render.shadow = c.shadow;
  job.render.exposure = c.exposure;
  job.render.noiseSigma = c.noise;
  job.render.board = synth::PageBoard{c.board.columns, c.board.rows};
  Tally tally;
  for (int index = 0; index < job.scan.frames; index += 3) {
    const synth::SynthFrame frame = synth::renderScanFrame(job, index);
    const synth::SynthCamera camera = synth::framePose(job.scan, index).camera;
    const StreamShape shape{camera.width(), camera.height(), c.format == synth::SampleFormat::Yuyv};
    const PageMask mask = pageMask(synth::frameSamples(frame.image, c.format), shape, frame.truth.pose, c.board);
    for (int y = 0; y < shape.height; ++y)
      for (int x = 0; x < shape.width; ++x) {
        const PageClass seen = mask.at(x, y);
        switch (truthAt(camera, job.object, x, y, c.board)) {
          case Truth::Object:
            // A pixel on the outline is partly page: it may read as page
            // (the hull then errs by less than a pixel).
            ++tally.objectSeen;
            (onOutline(camera, job.object, x, y) ? tally.rimAsPage : tally.objectAsPage) += seen == PageClass::Page ? 1 : 0;
            break;
          case Truth::Page:
            ++tally.pageSeen;
            tally.pageAsPage += seen == PageClass::Page ? 1 : 0;
            break;
          case Truth::Shadow:
            ++tally.shadowSeen;
            tally.shadowAsNotPage += seen == PageClass::NotPage ? 1 : 0;
            break;
          case Truth::Off: break;
        }
      }
  }
  return tally;
}

class PageMaskCases : public testing::TestWithParam<MaskCase> {};

TEST_P(PageMaskCases, NoObjectPixelIsPageAndMostOfThePageIs) {
  const Tally tally = classifyFrames(GetParam());
  EXPECT_EQ(tally.objectAsPage, 0);
  EXPECT_LT(tally.rimAsPage, tally.objectSeen / 200) << tally.objectSeen;
  ASSERT_GT(tally.pageSeen, 0);
  EXPECT_GT(static_cast<double>(tally.pageAsPage) / tally.pageSeen, 0.6)
      << tally.pageAsPage << " of " << tally.pageSeen;
  // The shadow is darker page: never classed as something in front of it
  // (its rim may blend with the object's, so a few pixels are allowed).
  if (GetParam().shadow > 0) {
    ASSERT_GT(tally.shadowSeen, 1000) << "the lamp casts no shadow in view";
    EXPECT_LT(tally.shadowAsNotPage, tally.shadowSeen / 50) << tally.shadowSeen;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Frames, PageMaskCases,
    testing::Values(MaskCase{"sphere", ObjectKind::Sphere}, MaskCase{"box", ObjectKind::Box},
                    MaskCase{"vase", ObjectKind::Vase}, MaskCase{"bowl", ObjectKind::Bowl},
                    MaskCase{"vase_shadow", ObjectKind::Vase, synth::SampleFormat::Yuyv, 0.6},
                    MaskCase{"sphere_luma", ObjectKind::Sphere, synth::SampleFormat::Luma},
                    MaskCase{"box_dim_noisy", ObjectKind::Box, synth::SampleFormat::Yuyv, 0, 0.5, 4},
                    // A smaller board: its squares, not the printed page's,
                    // are what the frame's levels are measured on.
                    MaskCase{"sphere_board_8x5", ObjectKind::Sphere, synth::SampleFormat::Yuyv, 0, 1, 0, BoardSize{8, 5}}),
    [](const testing::TestParamInfo<MaskCase>& info) { return info.param.name; });

TEST(PageMask, ThePageBesideABoxFootOnTheSquaresBordersIsPage) {
  // The box stands with its foot on the squares' borders (x 4 and 7, y 2
  // and 4): the rays that carve beside its lower faces meet the page there,
  // in a strip a few hundredths of a cell wide. The page there must read as
  // page, or the hull stays out of the lower faces by a voxel.
  synth::SynthScan job;
  job.scan.frames = 8;
  job.object.kind = ObjectKind::Box;
  job.render.supersample = 2;
  const Imath::V3d half = job.object.boxSize / 2.0;
  constexpr double kStrip = 0.1;  // cells beyond the foot
  int strip = 0, stripAsPage = 0;
  for (int index = 0; index < job.scan.frames; index += 3) {
    const synth::SynthFrame frame = synth::renderScanFrame(job, index);
    const synth::SynthCamera camera = synth::framePose(job.scan, index).camera;
    const StreamShape shape{camera.width(), camera.height(), true};
    const PageMask mask = pageMask(synth::frameSamples(frame.image, synth::SampleFormat::Yuyv), shape, frame.truth.pose, BoardSize{});
    for (int y = 0; y < shape.height; ++y)
      for (int x = 0; x < shape.width; ++x) {
        if (truthAt(camera, job.object, x, y) != Truth::Page) continue;
        const Imath::V3d p = pagePointOf(camera, x, y);
        const double beyond = std::max(std::fabs(p.x - synth::kPageCentreX) - half.x, std::fabs(p.y - synth::kPageCentreY) - half.y);
        // Pixels beside the box's outline in the frame may blend with it.
        if (beyond > kStrip || objectNeighbours(camera, job.object, x, y) > 0) continue;
        ++strip;
        stripAsPage += mask.at(x, y) == PageClass::Page ? 1 : 0;
      }
  }
  ASSERT_GT(strip, 500) << "the box's foot is out of view";
  EXPECT_GT(static_cast<double>(stripAsPage) / strip, 0.85) << stripAsPage << " of " << strip;
}

TEST(PageMask, AFrameWithoutTheBoardInViewIsAllUnknown) {
  // The camera looks far off the page: no square to measure the levels on.
  CameraPose pose = orbitCamera(0, 64, 48).detectionPose();
  pose.translateX += 100;
  const pnt frame = frameWith(64, 48, pnt(), 32768 + 200);
  const PageMask mask = pageMask(frame.child("data").rCa(), StreamShape{64, 48, false}, pose, BoardSize{});
  for (const PageClass c : mask.classes) ASSERT_EQ(c, PageClass::Unknown);
}

TEST(PageMask, AnEvenGreyFrameShowsNoPage) {
  // Every square reads the same: no contrast between ink and paper.
  const CameraPose pose = orbitCamera(30, 160, 120).detectionPose();
  const pnt frame = frameWith(160, 120, pnt(), 32768 + 128);
  const PageMask mask = pageMask(frame.child("data").rCa(), StreamShape{160, 120, false}, pose, BoardSize{});
  for (const PageClass c : mask.classes) ASSERT_NE(c, PageClass::Page);
}

TEST(PageMask, WithinARectangleClassesItAsTheWholeFrameDoes) {
  synth::SynthScan job;
  job.scan.frames = 8;
  job.object.kind = ObjectKind::Box;
  const synth::SynthFrame frame = synth::renderScanFrame(job, 2);
  const StreamShape shape{job.scan.width, job.scan.height, true};
  const cArray samples = synth::frameSamples(frame.image, synth::SampleFormat::Yuyv);
  const PageMask whole = pageMask(samples, shape, frame.truth.pose, BoardSize{});
  // Inside the frame, over its right and lower edges, over its left and top
  // edges, wholly beyond it, and empty.
  for (const PixelRect rect : {PixelRect{200, 150, 420, 330}, PixelRect{500, 300, 700, 600},
                               PixelRect{-50, -40, 90, 70}, PixelRect{700, 10, 900, 20}, PixelRect{300, 200, 300, 260}}) {
    const PageMask part = pageMask(samples, shape, frame.truth.pose, BoardSize{}, rect);
    ASSERT_EQ(part.classes.size(), whole.classes.size());
    int differing = 0, outsideClassed = 0;
    for (int32_t y = 0; y < shape.height; ++y)
      for (int32_t x = 0; x < shape.width; ++x) {
        const bool inside = x >= rect.x0 && x < rect.x1 && y >= rect.y0 && y < rect.y1;
        // The rim guard reaches a pixel in from the rectangle's border.
        const bool wellInside = x > rect.x0 && x < rect.x1 - 1 && y > rect.y0 && y < rect.y1 - 1;
        if (!inside) outsideClassed += part.at(x, y) != PageClass::OffPage ? 1 : 0;
        if (wellInside) differing += part.at(x, y) != whole.at(x, y) ? 1 : 0;
      }
    EXPECT_EQ(outsideClassed, 0) << rect.x0 << "," << rect.y0;
    EXPECT_EQ(differing, 0) << rect.x0 << "," << rect.y0;
  }
}

}  // namespace

}  // namespace quorel
