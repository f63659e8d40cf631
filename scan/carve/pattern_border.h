#pragma once
// When a frame shows one of the page's borders, between an ink square and
// paper, as the pose predicts it: the one rule both the border pixels
// (page_pattern.h) and the runs across a square's inside (square_runs.h)
// hold a border to.

#include <cstdint>

namespace quorel {

// Pixels: a border is judged by the luma this far to either side along its
// normal (beyond the blur of a webcam's lens, within the square on either
// side).
inline constexpr double kSideStep = 2.0;
// The page is grey: chroma this far from neutral is not the page.
inline constexpr int kGreyChroma = 14;

// The frame's ink and paper levels at its borders, and its contrast (the
// rise across its borders), grey levels.
struct PatternLevels {
  double ink = 0, paper = 0, contrast = 0;
};

// A border seen: `dark` and `bright` the luma kSideStep pixels into its ink
// and its paper side, `own` the luma of a point with the share `brightShare`
// (0 .. 1) of a pixel on the paper side, `chroma` there.
bool borderProven(const PatternLevels& levels, double dark, double bright, double own, double brightShare,
                  uint8_t chroma);

}  // namespace quorel
