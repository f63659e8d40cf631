#pragma once
// Where everything of the printable page goes, in millimetres on the
// paper: origin at the paper's top left corner, x to the right, y down.
//
// The board is the one of the word-processor page: 8 squares across by 13
// down of exactly 19.05 mm (0.75 in), the top left one black, so 7 x 12
// inner corners, centred on the paper. A 100 mm scale bar runs down the left
// margin and one line of instructions up the right one, both further from
// the squares than the white paper the scan's page mask expects around
// them (scan/carve/page_mask.h counts half a square of margin as paper
// and knows nothing beyond it), so the carving never takes them for
// something standing on the page.

#include <Imath/ImathBox.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorel {

enum class Paper { Letter, A4 };

// "letter" or "a4", in any case; nothing for any other text.
std::optional<Paper> paperOfName(std::string_view name);
// "Letter", "A4".
std::string_view paperName(Paper paper);

// The board's squares.
inline constexpr double kPageSquareMm = 19.05;
inline constexpr int kPageSquaresAcross = 8;
inline constexpr int kPageSquaresDown = 13;
// The scale bar's length, and its width (a bar a ruler is laid on).
inline constexpr double kScaleBarMm = 100.0;
inline constexpr double kScaleBarWidthMm = 2.0;
// White paper the page mask counts around the squares, in squares; marks
// stay this much further out again, for the pose's error at the rim.
inline constexpr double kMaskMarginSquares = 0.5;
inline constexpr double kMarkClearanceSquares = 0.25;
// What most printers cannot reach at the paper's edge (a quarter inch).
inline constexpr double kPrinterMarginMm = 6.35;

inline constexpr std::string_view kPageInstructions =
    "Print at 100 % (actual size, not \"fit to page\"), then measure the bar: it must be 100 mm, "
    "a square 19.05 mm.";
inline constexpr std::string_view kScaleBarLabel = "100 mm";

// A line of text running up the page (turned a quarter anticlockwise), its
// ink centred on `centre`; `size` is the font's em in millimetres.
struct PageText {
  std::string_view text;
  Imath::V2d centre;
  double size = 0;
};

struct PageLayout {
  Paper paper = Paper::Letter;
  Imath::V2d size;  // the paper, mm
  // The squares' area; square (column c, row r) is the box from
  // board.min + kPageSquareMm * (c, r), black when c + r is even.
  Imath::Box2d board;
  // Where nothing but the board and white paper may be printed: the
  // board grown by the mask's margin and the clearance.
  Imath::Box2d keepClear;
  Imath::Box2d scaleBar;  // kScaleBarMm long, down the left margin
  PageText barLabel, instructions;
};

PageLayout pageLayout(Paper paper);

// The black squares of the layout's board, row by row.
std::vector<Imath::Box2d> blackSquares(const PageLayout& layout);

}  // namespace quorel
