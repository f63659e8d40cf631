#pragma once
// From accepted corners to the numbered 7 x 12 corner grid: grid lines
// through the corners in two families (one per labelled edge direction),
// de-duplicated and completed where a line was missed; exactly 7 and 12
// lines make the grid, numbered from the grey levels of the cells and the
// handedness of the two line directions; then every grid crossing is snapped
// to a detected corner. Pixel coordinates; -1000 marks a missing position.

#include <array>
#include <vector>

#include "detect/corners.h"
#include "detect/line_fit.h"

namespace quorel {

inline constexpr int kGridRows = 7;
inline constexpr int kGridColumns = 12;
inline constexpr float kMissing = -1000;

// grid[row][column]: pixel position, or (-1000, -1000).
using CornerGrid = std::array<std::array<Imath::V2f, kGridColumns>, kGridRows>;

inline bool isPresent(const Imath::V2f& p) { return p.x != kMissing; }
CornerGrid missingGrid();

// Candidate lines through cornerPoints (projection search 35 x 70), then per
// line the corners within 2.5 px whose dir1 (family A) or dir2 (family B)
// runs along it within familyAngle rad; groups of 3 or more become lines;
// each family is de-duplicated (coefficients of either sign closer than 1 in
// sum of squares: the line with more points stays).
inline constexpr float kFamilyAngle = 0.03f;
void findGridLines(const std::vector<Imath::V2f>& cornerPoints, const std::vector<CornerCluster>& clusters,
                   std::vector<LineFit>& familyA, std::vector<LineFit>& familyB, float familyAngle = kFamilyAngle);

// Lines of the family whose coefficients differ (with either sign) by less
// than 1 in sum of squares collapse into the one with more points (the
// earlier on a tie).
void deduplicate(std::vector<LineFit>& family);

// Sum of the family's lines with signs aligned.
LineFit meanLine(const std::vector<LineFit>& family);

// With 6 lines or more: orders the family along the transversal line by its
// crossings and inserts an empty LineFit where the spacing ratio jumps (a
// missed line). Leaves the family unchanged when fewer than 4 lines cross the
// transversal or two crossings coincide.
void completeFamily(std::vector<LineFit>& family, const LineFit& transversal);

// The 7-and-12 test, the grid crossings and the numbering. On success
// familyA holds the 12 column lines in order and familyB the 7 row lines, and
// grid is rebuilt; otherwise both families are cleared, grid is kept and the
// result is false.
bool buildGrid(std::vector<LineFit>& familyA, std::vector<LineFit>& familyB, CornerGrid& grid, const GrayView& gray);

// The numbering of a 7 x 12 grid: rows reversed when its even cells (row +
// column even) are the brighter, then columns reversed when columns and rows
// turn the way x and y of the image do. The row and column lines, when not
// empty, are reordered with the grid.
void numberGrid(CornerGrid& grid, const GrayView& gray, std::vector<LineFit>& rows, std::vector<LineFit>& columns);

// okGrid[r][c] := the last accepted corner within 2.5 px of grid[r][c], or missing.
void snapGrid(const CornerGrid& grid, const std::vector<CornerCluster>& clusters, CornerGrid& okGrid);

}  // namespace quorel
