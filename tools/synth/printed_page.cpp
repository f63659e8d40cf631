#include "tools/synth/printed_page.h"

#include <cmath>

namespace quorel {

namespace synth {

PageSurface pageSurfaceAt(double x, double y) {
  if (x >= kBoardMinX && x < kBoardMaxX && y >= kBoardMinY && y < kBoardMaxY) {
    const auto square = static_cast<int64_t>(std::floor(x)) + static_cast<int64_t>(std::floor(y));
    return (square & 1) != 0 ? PageSurface::BlackSquare : PageSurface::WhiteSquare;
  }
  if (std::abs(x - kPageCentreX) <= kPaperHalfX && std::abs(y - kPageCentreY) <= kPaperHalfY) return PageSurface::Paper;
  return PageSurface::Table;
}

Imath::V3d surfaceColour(PageSurface surface) {
  static const Imath::V3d kTableBrown(0.40, 0.33, 0.26);
  switch (surface) {
    case PageSurface::BlackSquare: return Imath::V3d(kInkBlack);
    case PageSurface::WhiteSquare:
    case PageSurface::Paper: return Imath::V3d(kPaperWhite);
    case PageSurface::Table: return kTableBrown;
  }
  return kTableBrown;
}

}  // namespace synth

}  // namespace quorel
