#include "scan/carve/page_mask.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "geometry/lens_model.h"
#include "geometry/matrix4.h"
#include "geometry/pose_matrix.h"
#include "scan/carve/frame_pixels.h"
#include "scan/carve/page_homography.h"
#include "scan/carve/page_levels.h"

namespace quorel {

namespace {

// The squares begin at these page coordinates (board cells) and end at the
// board's corner counts.
constexpr double kSquaresMinX = -1, kSquaresMinY = -1;
// White paper counted around the squares: every printout keeps at least
// this much, whatever its printer's margins.
constexpr double kMarginCells = 0.5;
// A pixel this near a square's border (or the margin's end) may show both
// sides through blur and the pose's error: a share of a pixel on the page
// there, plus a little of the page itself. Kept narrow: a pixel that blends
// the two sides misses its own side's level and is not taken for page
// anyway, and an object standing on the borders (a box on the squares) is
// carved beside its foot by rays that meet the page right there.
constexpr double kBorderPixels = 0.25, kBorderCells = 0.005;
// How far a pixel may stray from the predicted level: kSpreadFactor times
// the page's own spread, at least kLeastTolerance grey levels and at most
// kLevelTolerance of the ink-paper contrast there (an object often comes
// close to the ink: its rim, lit at a glancing angle, is dark). The least
// contrast that tells ink and paper apart.
constexpr double kSpreadFactor = 1.5, kLeastTolerance = 6, kLevelTolerance = 0.15;
constexpr double kLeastContrast = 24;
// The page is grey: chroma this far from neutral is not the page.
constexpr int kGreyChroma = 14;
constexpr float kOverExposed = 250;  // luma that clipped tells nothing
// Page pixels this near a pixel that is not page are its blurred rim.
constexpr int kGuardPixels = 1;

enum class Printed { Off, Ink, Paper };

// What is printed at page point p, and how far p lies inside that area
// (cells from its nearest border).
Printed printedAt(const Imath::V2d& p, const BoardSize& board, double& inside) {
  const double maxX = board.columns, maxY = board.rows;
  const bool inSquares = p.x >= kSquaresMinX && p.x < maxX && p.y >= kSquaresMinY && p.y < maxY;
  if (inSquares) {
    const double fx = p.x - std::floor(p.x), fy = p.y - std::floor(p.y);
    inside = std::min({fx, 1 - fx, fy, 1 - fy});
    return blackSquare(static_cast<int64_t>(std::floor(p.x)), static_cast<int64_t>(std::floor(p.y))) ? Printed::Ink
                                                                                                     : Printed::Paper;
  }
  // In the margin: beyond the squares on one side at least.
  const double outX = std::max(kSquaresMinX - p.x, p.x - maxX);
  const double outY = std::max(kSquaresMinY - p.y, p.y - maxY);
  const double beyond = std::max(outX, outY);
  if (beyond > kMarginCells) return Printed::Off;
  inside = std::min(beyond, kMarginCells - beyond);
  return Printed::Paper;
}

PageClass classify(Printed printed, float luma, uint8_t chroma, double ink, double paper, double spread) {
  const double contrast = paper - ink;
  if (!(contrast >= kLeastContrast) || luma >= kOverExposed) return PageClass::Unknown;
  const double tolerance = std::min(std::max(kSpreadFactor * spread, kLeastTolerance), kLevelTolerance * contrast);
  const double expected = printed == Printed::Ink ? ink : paper;
  if (chroma > kGreyChroma || luma > expected + tolerance) return PageClass::NotPage;
  if (luma >= expected - tolerance) return PageClass::Page;
  // Grey and darker than the page should be: the object's shadow, or a
  // dark grey object; other frames will tell.
  return PageClass::Unknown;
}

// Page pixels within kGuardPixels of a NotPage pixel become Unknown; only
// pixels of `rect` are looked at (there are no others but OffPage).
void guardRims(PageMask& mask, const PixelRect& rect) {
  const int32_t w = std::max(0, rect.x1 - rect.x0), h = std::max(0, rect.y1 - rect.y0);
  const auto maskIndex = [&](int32_t x, int32_t y) {
    return static_cast<std::size_t>(rect.y0 + y) * static_cast<std::size_t>(mask.width) + static_cast<std::size_t>(rect.x0 + x);
  };
  std::vector<uint8_t> near(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0), rows(near.size(), 0);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      near[static_cast<std::size_t>(y) * w + x] = mask.classes[maskIndex(x, y)] == PageClass::NotPage ? 1 : 0;
  const auto spread = [&](const std::vector<uint8_t>& from, std::vector<uint8_t>& to, int32_t step, int32_t length,
                          int32_t lines, int32_t lineStep) {
    for (int32_t line = 0; line < lines; ++line)
      for (int32_t k = 0; k < length; ++k) {
        uint8_t any = 0;
        for (int32_t d = std::max(0, k - kGuardPixels); d <= std::min(length - 1, k + kGuardPixels); ++d)
          any |= from[static_cast<std::size_t>(line) * lineStep + static_cast<std::size_t>(d) * step];
        to[static_cast<std::size_t>(line) * lineStep + static_cast<std::size_t>(k) * step] = any;
      }
  };
  spread(near, rows, 1, w, h, w);
  spread(rows, near, w, h, w, 1);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      PageClass& c = mask.classes[maskIndex(x, y)];
      if (near[static_cast<std::size_t>(y) * w + x] != 0 && c == PageClass::Page) c = PageClass::Unknown;
    }
}

}  // namespace

PageMask pageMask(const cArray& samples, const StreamShape& shape, const CameraPose& pose, const BoardSize& board,
                  const std::optional<PixelRect>& within) {
  const int32_t w = shape.width, h = shape.height;
  PageMask mask{w, h, std::vector<PageClass>(static_cast<std::size_t>(w) * static_cast<std::size_t>(h))};
  const FramePixels pixels = framePixels(samples, shape.width, shape.height, shape.yuyv);
  const PoseMatrix model = PoseMatrix::forFrame(w, h, pose);
  const LensModel lens = LensModel::ofPose(pose, w);
  const std::optional<PageLevels> levels = measurePageLevels(pixels.luma, w, h, model, lens, board);
  if (!levels) return mask;
  std::fill(mask.classes.begin(), mask.classes.end(), PageClass::OffPage);
  const PixelRect rect = within.value_or(PixelRect{0, 0, w, h});
  const int32_t x0 = std::clamp(rect.x0, 0, w), x1 = std::clamp(rect.x1, 0, w);
  const int32_t y0 = std::clamp(rect.y0, 0, h), y1 = std::clamp(rect.y1, 0, h);
  const PageHomography homography(model);
  // The page point of every pixel of the rectangle and one beyond it to the
  // right and down (for the footprints); NaN where the ray misses the page.
  const int32_t pageEndX = std::min(x1 + 1, w), pageEndY = std::min(y1 + 1, h);
  const std::size_t pageWidth = static_cast<std::size_t>(std::max(0, pageEndX - x0));
  std::vector<Imath::V2d> page(pageWidth * static_cast<std::size_t>(std::max(0, pageEndY - y0)));
  for (int32_t y = y0; y < pageEndY; ++y)
    for (int32_t x = x0; x < pageEndX; ++x)
      page[static_cast<std::size_t>(y - y0) * pageWidth + static_cast<std::size_t>(x - x0)] =
          homography.pageAt(lens.correctedPixel(Imath::V2d(x, y)));
  for (int32_t y = y0; y < std::min(y1, h - 1); ++y)
    for (int32_t x = x0; x < std::min(x1, w - 1); ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * w + x;
      const std::size_t at = static_cast<std::size_t>(y - y0) * pageWidth + static_cast<std::size_t>(x - x0);
      const Imath::V2d& p = page[at];
      if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
      // The pixel's footprint on the page: the farther of its right and lower neighbours.
      const double footprint = std::max((page[at + 1] - p).length(), (page[at + pageWidth] - p).length());
      if (!std::isfinite(footprint)) continue;
      double inside = 0;
      const Printed printed = printedAt(p, board, inside);
      if (printed == Printed::Off) continue;
      mask.classes[i] = PageClass::Unknown;
      if (inside < kBorderPixels * footprint + kBorderCells) continue;
      mask.classes[i] =
          classify(printed, pixels.luma[i], pixels.chroma[i], levels->ink.at(x, y), levels->paper.at(x, y), levels->spread);
    }
  guardRims(mask, PixelRect{x0, y0, x1, y1});
  return mask;
}

}  // namespace quorel
