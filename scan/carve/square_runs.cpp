/*
 * Builds, for one frame, a grid of samples laid over the board's squares in page coordinates and
 * marks the samples that lie on flat runs between seen borders. The constructor clamps the
 * rectangle, sizes the grid from the largest cell on screen, reads luma and chroma through the
 * homography and the lens, then runs proveRuns along x and then along y. Each pass calls borderAt
 * for every square line of each sample line and sets only its own bit in runs_, so proven just
 * reads runs_ and needs both bits set.
 */
#include "scan/carve/square_runs.h"

#include <algorithm>
#include <cmath>

namespace quorel {

namespace {

// Samples per board cell: at least enough to hold a run's blur margins and
// flat middle apart, at most what a close-up needs (a pixel a sample).
constexpr int32_t kLeastPerCell = 4, kMostPerCell = 48;

// The & keeps the parity right for negative indices, so square (-1, 0) counts as ink.
bool inkAt(int64_t squareX, int64_t squareY) { return ((squareX + squareY) & 1) != 0; }

}  // namespace

// Light on either side of one square line at one sample line; an unseen border keeps its zeros and
// never ends a run.
struct SquareRuns::Border {
  bool seen = false;
  double below = 0, above = 0;  // luma kSideStep pixels to the lower and the higher page coordinate
  int32_t blur = 0;             // samples on either side within kSideStep pixels
};

SquareRuns::SquareRuns(const FramePixels& pixels, const PageHomography& homography, const LensModel& lens,
                       const BoardSize& board, const PatternLevels& levels, const PixelRect& within)
    : pixels_(pixels), homography_(homography), lens_(lens), levels_(levels),
      rect_{std::max(within.x0, 0), std::max(within.y0, 0), std::min(within.x1, pixels.width),
            std::min(within.y1, pixels.height)},
      squares_{board.columns + 1, board.rows + 1} {
  // Pixels per cell where the board lies nearest, among the squares' corners in view.
  double most = 0;
  // Each square's lower-left corner is tried along with its two neighbours; a corner whose
  // neighbours leave the rect is skipped, and with none in view most stays 0 and perCell_ becomes
  // kLeastPerCell.
  for (int32_t cy = -1; cy <= board.rows; ++cy)
    for (int32_t cx = -1; cx <= board.columns; ++cx) {
      Imath::V2d at, alongX, alongY;
      if (!pixelOf(cx, cy, at) || !pixelOf(cx + 1, cy, alongX) || !pixelOf(cx, cy + 1, alongY)) continue;
      most = std::max({most, (alongX - at).length(), (alongY - at).length()});
    }
  // A nearest cell 9.3 pixels wide gives 10 samples per cell; a cell 60 pixels wide is held to 48.
  perCell_ = std::clamp(static_cast<int32_t>(std::ceil(most)), kLeastPerCell, kMostPerCell);
  size_[0] = squares_[0] * perCell_, size_[1] = squares_[1] * perCell_;
  const auto count = static_cast<std::size_t>(size_[0]) * static_cast<std::size_t>(size_[1]);
  luma_.assign(count, NAN);
  chroma_.assign(count, 0);
  runs_.assign(count, 0);
  for (int32_t b = 0; b < size_[1]; ++b)
    for (int32_t a = 0; a < size_[0]; ++a) {
      Imath::V2d raw;
      // Each sample sits at the centre of its share of a cell: with 10 per cell, sample 0 reads
      // page coordinate -0.95. A sample whose pixel lies outside the rect keeps NaN luma.
      if (!pixelOf(-1 + (a + 0.5) / perCell_, -1 + (b + 0.5) / perCell_, raw)) continue;
      const std::size_t at = static_cast<std::size_t>(b) * static_cast<std::size_t>(size_[0]) + static_cast<std::size_t>(a);
      luma_[at] = lumaAt(pixels_, raw.x, raw.y);
      chroma_[at] = pixels_.chroma[pixels_.index(static_cast<int32_t>(std::lround(raw.x)), static_cast<int32_t>(std::lround(raw.y)))];
    }
  proveRuns(0);
  proveRuns(1);
}

bool SquareRuns::pixelOf(double x, double y, Imath::V2d& raw) const {
  const Imath::V2d corrected = homography_.pixelAt(Imath::V2d(x, y));
  if (!std::isfinite(corrected.x) || !std::isfinite(corrected.y)) return false;
  raw = lens_.rawPixel(corrected);
  return raw.x >= rect_.x0 && raw.y >= rect_.y0 && raw.x <= rect_.x1 - 1 && raw.y <= rect_.y1 - 1;
}

// The border on line `line` of squares along `axis` (page coordinate
// line - 1), at page coordinate `across` along the other axis.
SquareRuns::Border SquareRuns::borderAt(int axis, int32_t line, double across) const {
  Border border;
  const auto row = static_cast<int64_t>(std::floor(across));
  // Line `line` separates square line - 2 below from square line - 1 above; the first line has the
  // margin below it and the last has it above. Adjacent squares alternate, so equal sides can only
  // mean paper on both.
  const bool belowInk = line > 0 && inkAt(line - 2, row), aboveInk = line < squares_[axis] && inkAt(line - 1, row);
  if (belowInk == aboveInk) return border;  // paper on both sides: no border
  Imath::V2d onLine, step;
  Imath::V2d page, next;
  page[axis] = line - 1, page[1 - axis] = across;
  next = page;
  next[axis] += 1.0 / perCell_;
  if (!pixelOf(page.x, page.y, onLine) || !pixelOf(next.x, next.y, step)) return border;
  const double perSample = (step - onLine).length();
  if (!(perSample > 0)) return border;
  const Imath::V2d normal = (step - onLine) / perSample;
  Imath::V2d lo = onLine - normal * kSideStep, hi = onLine + normal * kSideStep;
  if (lo.x < rect_.x0 || lo.y < rect_.y0 || lo.x > rect_.x1 - 1 || lo.y > rect_.y1 - 1 || hi.x < rect_.x0 ||
      hi.y < rect_.y0 || hi.x > rect_.x1 - 1 || hi.y > rect_.y1 - 1)
    return border;
  border.below = lumaAt(pixels_, lo.x, lo.y), border.above = lumaAt(pixels_, hi.x, hi.y);
  const uint8_t chroma =
      pixels_.chroma[pixels_.index(static_cast<int32_t>(std::lround(onLine.x)), static_cast<int32_t>(std::lround(onLine.y)))];
  const double dark = belowInk ? border.below : border.above, bright = belowInk ? border.above : border.below;
  border.seen = borderProven(levels_, dark, bright, lumaAt(pixels_, onLine.x, onLine.y), 0.5, chroma);
  // The number of samples the side points span: at 0.5 pixels a sample, ceil(2 / 0.5) keeps 4
  // samples out of each end of the run.
  border.blur = static_cast<int32_t>(std::ceil(kSideStep / perSample));
  return border;
}

// Marks the flat runs across each square along `axis`, sample line by
// sample line.
void SquareRuns::proveRuns(int axis) {
  const int other = 1 - axis;
  const double tolerance = kFlatShare * levels_.contrast;
  const auto stride = axis == 0 ? std::size_t{1} : static_cast<std::size_t>(size_[0]);
  const auto lineStride = axis == 0 ? static_cast<std::size_t>(size_[0]) : std::size_t{1};
  const auto bit = static_cast<uint8_t>(1 << axis);
  std::vector<Border> borders(static_cast<std::size_t>(squares_[axis]) + 1);
  for (int32_t c = 0; c < size_[other]; ++c) {
    const double across = -1 + (c + 0.5) / perCell_;
    for (int32_t line = 0; line <= squares_[axis]; ++line) borders[static_cast<std::size_t>(line)] = borderAt(axis, line, across);
    for (int32_t s = 0; s < squares_[axis]; ++s) {
      const Border &start = borders[static_cast<std::size_t>(s)], &end = borders[static_cast<std::size_t>(s) + 1];
      // Both ends must be seen and must agree on the square's grey, since start.above and
      // end.below are both read inside this square.
      if (!start.seen || !end.seen || !(std::fabs(start.above - end.below) <= tolerance)) continue;
      const double level = (start.above + end.below) / 2;
      // With 10 per cell and a blur of 2 at each end, square 1 spans samples 10..19 and its run
      // tests 12..17; when the blur covers the whole square, nothing is marked.
      const int32_t first = s * perCell_ + start.blur, last = (s + 1) * perCell_ - 1 - end.blur;
      if (first > last) continue;
      const std::size_t base = static_cast<std::size_t>(c) * lineStride;
      bool flat = true;
      for (int32_t a = first; a <= last && flat; ++a) {
        const std::size_t at = base + static_cast<std::size_t>(a) * stride;
        // NaN luma fails this comparison, so a run that leaves the frame is never marked.
        flat = std::fabs(luma_[at] - level) <= tolerance && chroma_[at] <= kGreyChroma;
      }
      if (!flat) continue;
      for (int32_t a = first; a <= last; ++a) runs_[base + static_cast<std::size_t>(a) * stride] |= bit;
    }
  }
}

bool SquareRuns::proven(double x, double y) const {
  // With 10 per cell, x = 2.3 reads sample 33; a NaN point or a point off the grid fails the range
  // test and is unproven.
  const double a = std::floor((x + 1) * perCell_), b = std::floor((y + 1) * perCell_);
  if (!(a >= 0 && b >= 0 && a < size_[0] && b < size_[1])) return false;
  return runs_[static_cast<std::size_t>(b) * static_cast<std::size_t>(size_[0]) + static_cast<std::size_t>(a)] == 3;
}

}  // namespace quorel
