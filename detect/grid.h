#pragma once
// From accepted corners to the numbered corner grid of the board
// (board_size.h; the printed page's is 12 columns by 7 rows): grid lines
// through the corners in two families (one per labelled edge direction),
// de-duplicated and completed where a line was missed; exactly as many lines
// as the board has rows and columns make the grid, numbered from the grey
// levels of the cells and the handedness of the two line directions; then
// every grid crossing is snapped to a detected corner. Pixel coordinates;
// -1000 marks a missing position.

#include <span>
#include <vector>

#include "detect/board_size.h"
#include "detect/corners.h"
#include "detect/line_fit.h"

namespace quorel {

// The printed page's grid.
inline constexpr int kGridRows = BoardSize{}.rows;
inline constexpr int kGridColumns = BoardSize{}.columns;
inline constexpr float kMissing = -1000;

// grid[row][column]: pixel position, or (-1000, -1000); rows x columns of
// its board, every position missing when made.
class CornerGrid {
 public:
  CornerGrid() : CornerGrid(BoardSize{}) {}
  explicit CornerGrid(BoardSize board)
      : board_(board), cells_(static_cast<std::size_t>(board.cornerCount()), Imath::V2f(kMissing, kMissing)) {}
  const BoardSize& board() const { return board_; }
  int rows() const { return board_.rows; }
  int columns() const { return board_.columns; }
  std::span<Imath::V2f> operator[](int row) { return cells().subspan(offset(row), width()); }
  std::span<const Imath::V2f> operator[](int row) const { return cells().subspan(offset(row), width()); }
  // Every position, rows outer.
  std::span<Imath::V2f> cells() { return cells_; }
  std::span<const Imath::V2f> cells() const { return cells_; }
  bool operator==(const CornerGrid&) const = default;

 private:
  std::size_t width() const { return static_cast<std::size_t>(board_.columns); }
  std::size_t offset(int row) const { return static_cast<std::size_t>(row) * width(); }
  BoardSize board_;
  std::vector<Imath::V2f> cells_;
};

inline bool isPresent(const Imath::V2f& p) { return p.x != kMissing; }
inline CornerGrid missingGrid(BoardSize board = {}) { return CornerGrid(board); }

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

// The line-count test (one family as many lines as grid's board has rows,
// the other as many as it has columns), the grid crossings and the
// numbering. On success familyA holds the column lines in order and familyB
// the row lines, and grid is rebuilt; otherwise both families are cleared,
// grid is kept and the result is false.
bool buildGrid(std::vector<LineFit>& familyA, std::vector<LineFit>& familyB, CornerGrid& grid, const GrayView& gray);

// The numbering of a grid: the even cells (row + column even) must be the
// darker, so rows are reversed when they are the brighter (columns, on a
// board with an even number of rows: reversing those would not change which
// cells are even); then columns (rows, when the colour test turned columns)
// are reversed when columns and rows turn the way x and y of the image do.
// (On a board whose rows and columns are both even or both odd a half turn
// keeps every cell's colour: board_size.h admits no such board.) The row and
// column lines, when not empty, are reordered with the grid.
void numberGrid(CornerGrid& grid, const GrayView& gray, std::vector<LineFit>& rows, std::vector<LineFit>& columns);

// okGrid := a grid of grid's board; okGrid[r][c] := the last accepted corner
// within 2.5 px of grid[r][c], or missing.
void snapGrid(const CornerGrid& grid, const std::vector<CornerCluster>& clusters, CornerGrid& okGrid);

}  // namespace quorel
