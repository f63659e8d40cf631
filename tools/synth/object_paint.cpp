/*
 * Turns a Paint into a reflectance at a board-frame point and checks its settings. paintAt divides
 * the point by the period and chooses `first` or `second` by the parity of summed floors, so
 * Checker, Stripes and Bands differ only in which coordinates feed that parity.
 */
#include "tools/synth/object_paint.h"

#include <cmath>

#include "quorel/error.h"

namespace quorel {

namespace synth {

namespace {

// Floors before summing, so -0.3 counts as -1; a negative odd sum leaves remainder -1, which still
// tests as odd.
bool odd(double a, double b = 0.0, double c = 0.0) {
  return (static_cast<long long>(std::floor(a)) + static_cast<long long>(std::floor(b)) +
          static_cast<long long>(std::floor(c))) %
             2 !=
         0;
}

}  // namespace

V3d paintAt(const Paint& paint, const V3d& point, const V3d& waves) {
  const V3d p = point / paint.period;
  switch (paint.kind) {
    case PaintKind::Waves: return waves;
    case PaintKind::Plain: return paint.first;
    case PaintKind::Checker: return odd(p.x, p.y, p.z) ? paint.second : paint.first;
    case PaintKind::Stripes: return odd(p.x + 0.5 * p.y + 0.7 * p.z) ? paint.second : paint.first;
    case PaintKind::Bands: return odd(p.z) ? paint.second : paint.first;
  }
  return waves;
}

void validatePaint(const Paint& paint) {
  if (!(paint.period > 0.0 && std::isfinite(paint.period))) raiseError("synth: paint period %g is not positive", paint.period);
  if (!(paint.gloss >= 0.0 && paint.gloss <= 1.0)) raiseError("synth: gloss %g is not in 0..1", paint.gloss);
}

}  // namespace synth

}  // namespace quorel
