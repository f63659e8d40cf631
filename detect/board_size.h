#pragma once
// The size of the printed checkerboard: its inner corners, counted along the
// two sides. A board turned a quarter is the same board, so the order in
// which the counts are given does not matter: the grid's columns run along
// the side with more corners, its rows along the other (the printed page,
// 8 x 13 squares, has 12 columns and 7 rows). Corner (column c, row r) is
// the page point (c, r, 0), in board cells.

#include <optional>
#include <string>
#include <string_view>

namespace quorel {

struct BoardSize {
  int columns = 12;
  int rows = 7;

  // A board of these two counts, in either order.
  static BoardSize of(int a, int b);
  int cornerCount() const { return columns * rows; }
  // The centre of the corner grid on the page, board cells: where the object
  // stands and the reconstruction cube is centred.
  double centreX() const { return (columns - 1) / 2.0; }
  double centreY() const { return (rows - 1) / 2.0; }
  bool operator==(const BoardSize&) const = default;
};

// Each side holds kMinBoardSide .. kMaxBoardSide inner corners (the grid's
// family completion follows at most 22 line positions, a missed line
// included; the sizes up to 16 are the ones tested), and the board at least kMinBoardCorners: the pose fit needs
// that many corners in view.
// One count is even and the other odd: only then does a half turn (and, on
// a square board, a quarter turn) change the colour of the squares, so that
// the grid's numbering, and with it the camera's azimuth, is unique.
inline constexpr int kMinBoardSide = 3, kMaxBoardSide = 16;
inline constexpr int kMinBoardCorners = 40;

// The board of these two counts (either order), or nothing when they are
// not within the limits above.
std::optional<BoardSize> boardOfCounts(int a, int b);

// "COLSxROWS" (either order, "x" or "X"): the board, or nothing when the
// text is not two counts within the limits above.
std::optional<BoardSize> parseBoardSize(std::string_view text);

// "COLSxROWS" as parseBoardSize reads it: "12x7".
std::string boardSizeText(const BoardSize& board);

// Why parseBoardSize refused a text, for messages.
inline constexpr const char* kBoardSizeRule =
    "COLSxROWS: inner corners, 3 to 16 a side, one count even and one odd, at least 40 in all";

}  // namespace quorel
