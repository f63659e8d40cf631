#include "tools/synth/printed_page.h"

#include <algorithm>
#include <cmath>

namespace quorel {

namespace synth {

PageSurface pageSurfaceAt(double x, double y, const PageBoard& board) {
  if (x >= kBoardMinX && x < board.columns && y >= kBoardMinY && y < board.rows) {
    const auto square = static_cast<int64_t>(std::floor(x)) + static_cast<int64_t>(std::floor(y));
    return (square & 1) != 0 ? PageSurface::BlackSquare : PageSurface::WhiteSquare;
  }
  // The squares span columns + 1 cells along x: their half plus a margin
  // (half a cell, less than the letter page leaves around the printed board).
  constexpr double kMargin = 0.5;
  const double centreX = (board.columns - 1) / 2.0, centreY = (board.rows - 1) / 2.0;
  const double paperHalfX = std::max(kPaperHalfX, (board.columns + 1) / 2.0 + kMargin);
  const double paperHalfY = std::max(kPaperHalfY, (board.rows + 1) / 2.0 + kMargin);
  if (std::abs(x - centreX) <= paperHalfX && std::abs(y - centreY) <= paperHalfY) return PageSurface::Paper;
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
