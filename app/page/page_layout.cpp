#include "app/page/page_layout.h"

#include <algorithm>
#include <cctype>

namespace quorel {

namespace {
// ISO 216 A4 and US Letter (8.5 x 11 in), portrait.
constexpr double kA4Width = 210.0, kA4Height = 297.0;
constexpr double kLetterWidth = 215.9, kLetterHeight = 279.4;
// The text's em: legible at arm's length, and its ink fits the narrowest
// margin band (A4's, about 8 mm between the printer margin and the
// clearance).
constexpr double kLabelSizeMm = 3.5;
constexpr double kInstructionsSizeMm = 3.2;
// Space between the bar and its label, mm.
constexpr double kLabelGapMm = 1.0;
// The bar keeps this much from the clearance's edge, mm.
constexpr double kBarInsetMm = 0.5;

bool sameLetters(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}
}  // namespace

std::optional<Paper> paperOfName(std::string_view name) {
  if (sameLetters(name, "letter")) return Paper::Letter;
  if (sameLetters(name, "a4")) return Paper::A4;
  return std::nullopt;
}

std::string_view paperName(Paper paper) { return paper == Paper::A4 ? "A4" : "Letter"; }

PageLayout pageLayout(Paper paper) {
  PageLayout layout;
  layout.paper = paper;
  layout.size = paper == Paper::A4 ? Imath::V2d(kA4Width, kA4Height) : Imath::V2d(kLetterWidth, kLetterHeight);
  const Imath::V2d boardSize(kPageSquaresAcross * kPageSquareMm, kPageSquaresDown * kPageSquareMm);
  const Imath::V2d boardMin = (layout.size - boardSize) / 2.0;
  layout.board = Imath::Box2d(boardMin, boardMin + boardSize);
  const double clearance = (kMaskMarginSquares + kMarkClearanceSquares) * kPageSquareMm;
  layout.keepClear = Imath::Box2d(layout.board.min - Imath::V2d(clearance), layout.board.max + Imath::V2d(clearance));

  const double middleY = layout.size.y / 2.0;
  const double barRight = layout.keepClear.min.x - kBarInsetMm;
  layout.scaleBar = Imath::Box2d(Imath::V2d(barRight - kScaleBarWidthMm, middleY - kScaleBarMm / 2.0),
                                 Imath::V2d(barRight, middleY + kScaleBarMm / 2.0));
  // The label beside the bar, on the paper's side of it.
  layout.barLabel = {kScaleBarLabel,
                     Imath::V2d(layout.scaleBar.min.x - kLabelGapMm - kLabelSizeMm / 2.0, middleY), kLabelSizeMm};
  // The instructions in the middle of the right margin's printable band.
  const double bandLeft = layout.keepClear.max.x, bandRight = layout.size.x - kPrinterMarginMm;
  layout.instructions = {kPageInstructions, Imath::V2d((bandLeft + bandRight) / 2.0, middleY), kInstructionsSizeMm};
  return layout;
}

std::vector<Imath::Box2d> blackSquares(const PageLayout& layout) {
  std::vector<Imath::Box2d> squares;
  for (int row = 0; row < kPageSquaresDown; ++row) {
    for (int column = 0; column < kPageSquaresAcross; ++column) {
      if ((row + column) % 2 != 0) continue;
      const Imath::V2d min = layout.board.min + kPageSquareMm * Imath::V2d(column, row);
      squares.emplace_back(min, min + Imath::V2d(kPageSquareMm));
    }
  }
  return squares;
}

}  // namespace quorel
