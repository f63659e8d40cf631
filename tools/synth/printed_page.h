#pragma once
// The printed checkerboard page lying on the table, in board cells.
//
// Board frame: one unit is one board cell (0.75 in). Inner corner (column c,
// row r) is the point (c, r, 0), c = 0..11, r = 0..6; z is the normal of the
// printed face, pointing up towards the camera, so that (x, y, z) is
// right-handed when seen from above. This is the numbering the detection's
// orientation test arrives at: cells whose square index (floor x + floor y)
// is odd are black, and corner (0, 0) has a white square at (-1, -1).
//
// The letter page (8.5 x 11 in) carries 8 x 13 squares centred on it: the 13
// squares run along x (-1 .. 12), the 8 along y (-1 .. 7). Around the paper
// lies the table, the plane z = 0 as well.

#include <Imath/ImathVec.h>

#include <cstdint>

namespace quorel {

namespace synth {

inline constexpr int kCornerColumns = 12;
inline constexpr int kCornerRows = 7;
inline constexpr int kCornerCount = kCornerColumns * kCornerRows;

inline constexpr double kCellInches = 0.75;
// Board squares span [kBoardMin, kBoardMax] in each axis.
inline constexpr double kBoardMinX = -1.0, kBoardMaxX = 12.0;
inline constexpr double kBoardMinY = -1.0, kBoardMaxY = 7.0;
// Paper: 11 in along x, 8.5 in along y, centred on the board.
inline constexpr double kPaperHalfX = 11.0 / kCellInches / 2.0;
inline constexpr double kPaperHalfY = 8.5 / kCellInches / 2.0;
// The page centre, where the object stands and the camera looks.
inline constexpr double kPageCentreX = 5.5, kPageCentreY = 3.0;

// Grey reflectances in 0..1 (the renderer scales 1.0 to grey level 255).
inline constexpr double kPaperWhite = 0.90;
inline constexpr double kInkBlack = 0.06;

enum class PageSurface : uint8_t { BlackSquare, WhiteSquare, Paper, Table };

// A board of another size printed the same way: inner corner (c, r) at the
// point (c, r, 0), c = 0 .. columns - 1, r = 0 .. rows - 1, its squares
// spanning -1 .. columns along x and -1 .. rows along y, corner (0, 0)
// with a white square at (-1, -1); the paper reaches half a cell beyond the
// squares, or the letter page around the board's centre where that is larger.
// The default is the printed page's board.
struct PageBoard {
  int columns = kCornerColumns, rows = kCornerRows;
  bool operator==(const PageBoard&) const = default;
};

// What lies at the point (x, y, 0) of the board frame.
PageSurface pageSurfaceAt(double x, double y, const PageBoard& board = {});

// Reflectance (r, g, b) of a page surface, 0..1: the table is a brown
// clearly darker than the paper (luma about 0.34).
Imath::V3d surfaceColour(PageSurface surface);

}  // namespace synth

}  // namespace quorel
