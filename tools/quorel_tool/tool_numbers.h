#pragma once
// Number arguments of quorel-tool's subcommands.

#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "detect/board_size.h"

namespace quorel {

// The whole word as a finite number above 0.
inline bool parsePositive(const std::string& text, float& value) {
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  return error == std::errc() && stop == end && std::isfinite(value) && value > 0;
}

// "--board COLSxROWS" at args[i]: board := the size and i moves past the
// value. False (board unchanged) when args[i] is not "--board", the value
// is missing or is no board (board_size.h).
inline bool parseBoardOption(const std::vector<std::string>& args, std::size_t& i, BoardSize& board) {
  if (args[i] != "--board" || i + 1 >= args.size()) return false;
  const std::optional<BoardSize> parsed = parseBoardSize(args[i + 1]);
  if (!parsed) return false;
  board = *parsed;
  ++i;
  return true;
}

}  // namespace quorel
