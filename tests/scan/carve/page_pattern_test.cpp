// The pattern mask of synthetic frames against what the renderer put at
// every pixel. A pixel classed Page proves its ray empty, so hardly any may
// show the object, whatever its paint: the paper's white, the ink's black,
// a print of the page's own squares; and the page's borders in view must
// prove a share of the page, on the printed board and on another one.

#include <gtest/gtest.h>

#include <string>

#include "scan/carve/carving_evidence.h"
#include "scan/carve/page_pattern.h"
#include "tools/synth/frame_samples.h"
#include "tools/synth/synth_object.h"
#include "tools/synth/synth_render.h"
#include "tools/synth/synth_scan.h"

namespace quorel {

namespace {

using synth::PaintKind;

struct PatternCase {
  std::string name;
  synth::Paint paint;
  double shadow = 0;
  BoardSize board = {};
};

struct Tally {
  int object = 0, objectAsPage = 0, objectAsNotPage = 0, page = 0, pageAsPage = 0, pageAsNotPage = 0;
};

// The object's pixels whose four neighbours show it too (an outline pixel
// is partly page); the page's pixels clear of the object and its shadow.
enum class Truth { Object, Outline, Page, Other };

bool onSquares(const Imath::V3d& page, const BoardSize& board) {
  return page.x > -1 && page.x < board.columns && page.y > -1 && page.y < board.rows;
}

Truth truthAt(const synth::SynthCamera& camera, const synth::ObjectShape& shape, const BoardSize& board, int x,
              int y) {
  const auto objectAt = [&](int px, int py) {
    return synth::intersectObject(shape, camera.position(), camera.rayDirection(Imath::V2d(px, py))).has_value();
  };
  if (objectAt(x, y))
    return objectAt(x + 1, y) && objectAt(x - 1, y) && objectAt(x, y + 1) && objectAt(x, y - 1) ? Truth::Object
                                                                                               : Truth::Outline;
  const Imath::V3d origin = camera.position(), direction = camera.rayDirection(Imath::V2d(x, y));
  if (!(direction.z < 0)) return Truth::Other;
  const Imath::V3d page = origin + direction * (-origin.z / direction.z) + Imath::V3d(0, 0, 1e-6);
  if (!onSquares(page, board) || synth::intersectObject(shape, page, synth::lampDirection(camera))) return Truth::Other;
  return Truth::Page;
}

Tally classify(const PatternCase& c) {
  synth::SynthScan job;
  job.scan.frames = 8;
  job.object.kind = synth::ObjectKind::Sphere;
  job.object.paint = c.paint;
  job.render.supersample = 2;
  job.render.shadow = c.shadow;
  job.render.board = synth::PageBoard{c.board.columns, c.board.rows};
  Tally tally;
  for (int index = 0; index < job.scan.frames; index += 3) {
    const synth::SynthFrame frame = synth::renderScanFrame(job, index);
    const synth::SynthCamera camera = synth::framePose(job.scan, index).camera;
    const int w = camera.width(), h = camera.height();
    const FramePixels pixels =
        framePixels(synth::frameSamples(frame.image, synth::SampleFormat::Yuyv), w, h, true);
    const PageMask mask = patternMask(pixels, frame.truth.pose, c.board);
    for (int y = 1; y + 1 < h; ++y)
      for (int x = 1; x + 1 < w; ++x) {
        const PageClass seen = mask.at(x, y);
        switch (truthAt(camera, job.object, c.board, x, y)) {
          case Truth::Object:
            ++tally.object;
            tally.objectAsPage += seen == PageClass::Page ? 1 : 0;
            tally.objectAsNotPage += seen == PageClass::NotPage ? 1 : 0;
            break;
          case Truth::Page:
            ++tally.page;
            tally.pageAsPage += seen == PageClass::Page ? 1 : 0;
            tally.pageAsNotPage += seen == PageClass::NotPage ? 1 : 0;
            break;
          case Truth::Outline:
          case Truth::Other: break;
        }
      }
  }
  return tally;
}

class PatternMaskCases : public testing::TestWithParam<PatternCase> {};

TEST_P(PatternMaskCases, NoObjectPixelProvesThePageAndItsBordersDo) {
  const Tally tally = classify(GetParam());
  ASSERT_GT(tally.object, 1000);
  // Within a couple of pixels of its outline, or where its own print
  // crosses a border's place, the object may match the page: the carving's
  // sensor model counts on such false sights being rare.
  EXPECT_LT(tally.objectAsPage, tally.object * kFalsePage / 4) << tally.objectAsPage << " of " << tally.object;
  // Some of the object contradicts the page it hides (a border missing).
  EXPECT_GT(tally.objectAsNotPage, 0);
  ASSERT_GT(tally.page, 10000);
  // Over the squares a border runs through about one pixel in twelve; most
  // prove the page.
  EXPECT_GT(tally.pageAsPage, tally.page / 40) << tally.pageAsPage << " of " << tally.page;
  // The page in view rarely contradicts itself.
  EXPECT_LT(tally.pageAsNotPage, tally.page / 50) << tally.pageAsNotPage << " of " << tally.page;
}

const synth::V3d kWhite = synth::kPaperPaint, kBlack = synth::kInkPaint;

INSTANTIATE_TEST_SUITE_P(
    Frames, PatternMaskCases,
    testing::Values(PatternCase{"waves", {}}, PatternCase{"paper_white", {PaintKind::Plain, kWhite, kWhite}},
                    PatternCase{"ink_black", {PaintKind::Plain, kBlack, kBlack}, 0.5},
                    PatternCase{"cream", {PaintKind::Plain, synth::kCreamPaint, synth::kCreamPaint}},
                    PatternCase{"page_print", {PaintKind::Checker, kWhite, kBlack, 0.5}, 0.5},
                    PatternCase{"other_board", {PaintKind::Plain, kWhite, kWhite}, 0, BoardSize{10, 5}}),
    [](const testing::TestParamInfo<PatternCase>& info) { return info.param.name; });

}  // namespace

}  // namespace quorel
