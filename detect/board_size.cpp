/*
 * Reads and checks board sizes. parseBoardSize splits the text at the first x or X, countOf
 * accepts digits only, and boardOfCounts applies the side, total and parity limits before
 * BoardSize::of puts the larger count in columns.
 */
#include "detect/board_size.h"

#include <algorithm>
#include <charconv>

namespace quorel {

// For example, of(7, 12) and of(12, 7) both give 12 columns and 7 rows.
BoardSize BoardSize::of(int a, int b) { return {std::max(a, b), std::min(a, b)}; }

namespace {

// A whole count of corners, digits only.
std::optional<int> countOf(std::string_view digits) {
  int value = 0;
  const char* end = digits.data() + digits.size();
  const auto [stop, error] = std::from_chars(digits.data(), end, value);
  // from_chars accepts a leading '-', so the sign check refuses "-3"; "", "3a" and "+3" fail too.
  if (digits.empty() || error != std::errc() || stop != end || digits.front() == '-' || digits.front() == '+')
    return std::nullopt;
  return value;
}

}  // namespace

std::optional<BoardSize> parseBoardSize(std::string_view text) {
  const std::size_t x = text.find_first_of("xX");
  if (x == std::string_view::npos) return std::nullopt;
  const std::optional<int> a = countOf(text.substr(0, x)), b = countOf(text.substr(x + 1));
  if (!a || !b) return std::nullopt;
  return boardOfCounts(*a, *b);
}

std::optional<BoardSize> boardOfCounts(int a, int b) {
  const auto inRange = [](int side) { return side >= kMinBoardSide && side <= kMaxBoardSide; };
  // For example, 12 and 7 are in range, 84 is at least 40 and the sum 19 is odd, so they are
  // accepted; 8 and 8 fail because the sum is even.
  if (!inRange(a) || !inRange(b) || a * b < kMinBoardCorners || (a + b) % 2 == 0) return std::nullopt;
  return BoardSize::of(a, b);
}

std::string boardSizeText(const BoardSize& board) {
  // Columns come first, which is the form parseBoardSize reads back.
  return std::to_string(board.columns) + "x" + std::to_string(board.rows);
}

}  // namespace quorel
