#pragma once
// Number arguments of quorel-tool's subcommands.

#include <charconv>
#include <cmath>
#include <string>

namespace quorel {

// The whole word as a finite number above 0.
inline bool parsePositive(const std::string& text, float& value) {
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  return error == std::errc() && stop == end && std::isfinite(value) && value > 0;
}

}  // namespace quorel
