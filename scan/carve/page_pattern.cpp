#include "scan/carve/page_pattern.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "geometry/lens_model.h"
#include "geometry/pose_matrix.h"
#include "scan/carve/page_homography.h"
#include "scan/carve/pattern_border.h"
#include "scan/carve/square_runs.h"

namespace quorel {

namespace {

// White paper counted around the squares: every printout keeps this much.
constexpr double kMarginCells = 0.5;
// Pixels: a border is tested at pixels whose centre lies this near it (the
// pixel spans it), by the luma kSideStep to either side (pattern_border.h).
constexpr double kBorderReach = 0.5;
// Pixels: near two borders at once (a corner of squares) the sides mix.
constexpr double kCornerClear = 3.0;
// Pixels: a flat stretch of the page lies at least this far from a border.
constexpr double kFlatClear = 2.5;
// Shares of the frame's contrast: a border across which the luma rises by
// less than kMissingShare is missing. Flat ink brighter by kBrightInkShare,
// or paper brighter by kBrightPaperShare, is something in front.
constexpr double kMissingShare = 0.12;
constexpr double kBrightInkShare = 0.5, kBrightPaperShare = 0.25;
// The frame's contrast is the upper quartile of the rises across its
// borders (most borders in view are not hidden); with fewer border pixels,
// or a contrast under kLeastContrast grey levels, the frame proves nothing.
constexpr double kContrastQuantile = 0.75;
constexpr std::size_t kLeastBorderPixels = 200;
constexpr double kLeastContrast = 24;

enum class Printed { Off, Ink, Paper };

class PrintedPage {
 public:
  explicit PrintedPage(const BoardSize& board) : maxX_(board.columns), maxY_(board.rows) {}
  Printed at(double x, double y) const {
    if (x >= -1 && x < maxX_ && y >= -1 && y < maxY_)
      return ((static_cast<int64_t>(std::floor(x)) + static_cast<int64_t>(std::floor(y))) & 1) != 0 ? Printed::Ink
                                                                                                       : Printed::Paper;
    const double beyond = std::max(std::max(-1 - x, x - maxX_), std::max(-1 - y, y - maxY_));
    return beyond > kMarginCells ? Printed::Off : Printed::Paper;
  }

 private:
  double maxX_, maxY_;
};

// A border pixel: the luma on its dark and its bright side.
struct BorderPixel {
  std::size_t index;
  float dark, bright, own;
  float brightShare;  // the share of the pixel on the bright side, 0 .. 1
  uint8_t chroma;
};

double quantile(std::vector<float> values, double share) {
  const auto at = values.begin() + static_cast<std::ptrdiff_t>(share * static_cast<double>(values.size() - 1));
  std::nth_element(values.begin(), at, values.end());
  return *at;
}

// One pixel's relation to the page's borders. `dPage` holds the page point's
// change per pixel along x (first) and y (second).
struct PixelView {
  Printed printed = Printed::Off;
  double borderDistance = std::numeric_limits<double>::infinity();  // pixels, to the nearer border
  double otherDistance = std::numeric_limits<double>::infinity();   // pixels, to the other one
  Imath::V2d normal;  // unit, in pixels: towards the border's other side
  Printed across = Printed::Off;  // what is printed on that side
};

PixelView viewOf(const PrintedPage& page, const Imath::V2d& p, const Imath::V2d& perX, const Imath::V2d& perY) {
  PixelView view;
  view.printed = page.at(p.x, p.y);
  if (view.printed == Printed::Off) return view;
  for (int axis = 0; axis < 2; ++axis) {
    const double coordinate = p[axis], line = std::round(coordinate);
    Imath::V2d lo = p, hi = p;
    lo[axis] = line - 0.5, hi[axis] = line + 0.5;
    const Printed below = page.at(lo.x, lo.y), above = page.at(hi.x, hi.y);
    if (below == Printed::Off || above == Printed::Off || below == above) continue;
    // The gradient of the page coordinate over the pixels.
    const Imath::V2d gradient(perX[axis], perY[axis]);
    const double length = gradient.length();
    if (!(length > 0)) continue;
    const double distance = std::fabs(coordinate - line) / length;
    const Imath::V2d towardsLine = gradient / length * (coordinate < line ? 1.0 : -1.0);
    if (distance < view.borderDistance) {
      view.otherDistance = view.borderDistance;
      view.borderDistance = distance;
      view.normal = towardsLine;
      view.across = coordinate < line ? above : below;
    } else {
      view.otherDistance = std::min(view.otherDistance, distance);
    }
  }
  return view;
}

}  // namespace

PageMask patternMask(const FramePixels& pixels, const CameraPose& pose, const BoardSize& board,
                     const std::optional<PixelRect>& within) {
  const int32_t w = pixels.width, h = pixels.height;
  PageMask mask{w, h, std::vector<PageClass>(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), PageClass::OffPage)};
  const PoseMatrix model = PoseMatrix::forFrame(w, h, pose);
  const LensModel lens = LensModel::ofPose(pose, w);
  const PageHomography homography(model);
  const PrintedPage page(board);
  const PixelRect rect = within.value_or(PixelRect{0, 0, w, h});
  const int32_t x0 = std::clamp(rect.x0, 0, w), x1 = std::clamp(rect.x1, 0, w - 1);
  const int32_t y0 = std::clamp(rect.y0, 0, h), y1 = std::clamp(rect.y1, 0, h - 1);
  const auto pageAt = [&](int32_t x, int32_t y) { return homography.pageAt(lens.correctedPixel(Imath::V2d(x, y))); };
  std::vector<BorderPixel> borders;
  std::vector<std::pair<std::size_t, Printed>> flats;
  std::vector<std::pair<std::size_t, Imath::V2d>> insides;  // pixels off the borders: the page point each shows
  for (int32_t y = y0; y < y1; ++y) {
    Imath::V2d p = pageAt(x0, y);
    for (int32_t x = x0; x < x1; ++x) {
      const Imath::V2d right = pageAt(x + 1, y), down = pageAt(x, y + 1), here = p;
      p = right;
      if (!std::isfinite(here.x) || !std::isfinite(right.x) || !std::isfinite(down.x)) continue;
      const PixelView view = viewOf(page, here, right - here, down - here);
      if (view.printed == Printed::Off) continue;
      const std::size_t i = pixels.index(x, y);
      mask.classes[i] = PageClass::Unknown;
      if (view.borderDistance < kBorderReach && view.otherDistance > kCornerClear) {
        const Imath::V2d step = view.normal * kSideStep;
        const float own = lumaAt(pixels, x - step.x, y - step.y), other = lumaAt(pixels, x + step.x, y + step.y);
        const bool ownDark = view.printed == Printed::Ink;
        const auto share = static_cast<float>(0.5 - view.borderDistance);  // of the other side
        borders.push_back({i, ownDark ? own : other, ownDark ? other : own, pixels.luma[i], ownDark ? share : 1 - share,
                           pixels.chroma[i]});
        continue;
      }
      if (view.borderDistance >= kFlatClear) flats.emplace_back(i, view.printed);
      insides.emplace_back(i, here);
    }
  }
  if (borders.size() < kLeastBorderPixels) return mask;
  std::vector<float> rises;
  for (const BorderPixel& b : borders) rises.push_back(b.bright - b.dark);
  const double contrast = quantile(rises, kContrastQuantile);
  if (!(contrast >= kLeastContrast)) return mask;
  std::vector<float> darks, brights;
  for (const BorderPixel& b : borders)
    if (b.bright - b.dark >= 0.5 * contrast) darks.push_back(b.dark), brights.push_back(b.bright);
  const double ink = quantile(darks, 0.5), paper = quantile(brights, 0.5);
  const PatternLevels levels{ink, paper, contrast};
  for (const BorderPixel& b : borders) {
    if (b.bright - b.dark < kMissingShare * contrast)
      mask.classes[b.index] = PageClass::NotPage;
    else if (borderProven(levels, b.dark, b.bright, b.own, b.brightShare, b.chroma))
      mask.classes[b.index] = PageClass::Page;
  }
  for (const auto& [i, printed] : flats) {
    const double luma = pixels.luma[i];
    const bool bright = printed == Printed::Ink ? luma > ink + kBrightInkShare * contrast
                                                : luma > paper + kBrightPaperShare * contrast;
    if (bright || pixels.chroma[i] > kGreyChroma) mask.classes[i] = PageClass::NotPage;
  }
  const SquareRuns runs(pixels, homography, lens, board, levels, PixelRect{x0, y0, x1, y1});
  for (const auto& [i, at] : insides)
    if (mask.classes[i] == PageClass::Unknown && runs.proven(at.x, at.y)) mask.classes[i] = PageClass::Page;
  return mask;
}

}  // namespace quorel
