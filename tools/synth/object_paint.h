#pragma once
// What a synthetic object's surface is painted with: the smooth colour
// waves of the built-in objects, one plain colour, a print of black and
// white squares like the page's own, stripes or bands of two colours; and
// how glossy it is. Board frame, cells; reflectances 0..1.

#include <Imath/ImathVec.h>

namespace quorel {

namespace synth {

using Imath::V3d;

enum class PaintKind {
  Waves,    // the object's own smooth colour texture
  Plain,    // `first` all over
  Checker,  // squares of `first` and `second`, `period` cells a side, in space
  Stripes,  // slanted stripes of `first` and `second`, `period` cells wide
  Bands,    // horizontal bands of `first` and `second`, `period` cells high
};

struct Paint {
  PaintKind kind = PaintKind::Waves;
  V3d first = V3d(0.5), second = V3d(0.5);
  double period = 0.5;  // cells
  double gloss = 0.0;   // share of the light the highlight reflects, 0..1 (0: matte)
};

// The paper's white, the page's ink, a cream close to the paper (luma
// within 2 % of it).
inline const V3d kPaperPaint(0.90), kInkPaint(0.06), kCreamPaint(0.95, 0.90, 0.76);

// The reflectance at `point`; `waves` is the object's own texture there.
V3d paintAt(const Paint& paint, const V3d& point, const V3d& waves);

// Raises "synth: ..." on a period that is not positive or a gloss outside 0..1.
void validatePaint(const Paint& paint);

}  // namespace synth

}  // namespace quorel
