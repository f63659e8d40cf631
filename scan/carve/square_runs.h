#pragma once
// The insides of the board's squares that a frame proves to show the page,
// from the pattern alone. A point inside a square is proven when the runs
// through it along the page's two axes, each from the square's border on one
// side to its border on the other, are flat at one level (the square's own
// grey as the borders show it, grey, within kFlatShare of the contrast) and
// the borders at all four ends are seen (pattern_border.h). Something
// standing on a ray there breaks a run or a border, or shows wholly inside
// the square (smaller than a square); a flat patch of the paper's or the
// ink's grey with no seen border at its ends proves nothing, and a shadow's
// edge across a square breaks its runs (the square stays unproven, never
// object). The paper's margin and a white square's side towards it hold no
// border, so no run ends there.
//
// Evaluated in page coordinates: the frame is sampled over the squares on
// a grid of about a pixel per sample where the board lies nearest.
//
// Page frame as page_pattern.h: `board`'s squares span -1 .. columns along x
// and -1 .. rows along y, board cells. Pixels: the centre of pixel (i, j) at
// (i, j).

#include <cstdint>
#include <vector>

#include "detect/board_size.h"
#include "geometry/lens_model.h"
#include "scan/carve/frame_pixels.h"
#include "scan/carve/page_homography.h"
#include "scan/carve/page_mask.h"
#include "scan/carve/pattern_border.h"

namespace quorel {

// Share of the frame's contrast: a run is flat when every sample lies this
// near its level (noise and the light's slow change over a square stay well
// within it; an edge of anything standing there does not).
inline constexpr double kFlatShare = 0.1;

class SquareRuns {
 public:
  // The frame's pixels within `within` (clamped to the frame) are sampled.
  SquareRuns(const FramePixels& pixels, const PageHomography& homography, const LensModel& lens,
             const BoardSize& board, const PatternLevels& levels, const PixelRect& within);
  // Whether the page point (x, y), board cells, lies inside a square and
  // is proven to show the page.
  bool proven(double x, double y) const;

 private:
  struct Border;
  void proveRuns(int axis);
  Border borderAt(int axis, int32_t line, double across) const;
  bool pixelOf(double x, double y, Imath::V2d& raw) const;

  const FramePixels& pixels_;
  const PageHomography& homography_;
  const LensModel& lens_;
  PatternLevels levels_;
  PixelRect rect_;
  int32_t squares_[2];  // along x and y
  int32_t perCell_ = 1;  // samples per cell
  int32_t size_[2];      // samples along x and y
  std::vector<float> luma_;     // size_[0] x size_[1], NaN off the frame
  std::vector<uint8_t> chroma_;
  std::vector<uint8_t> runs_;   // bit 0: the run along x is flat, bit 1: along y
};

}  // namespace quorel
