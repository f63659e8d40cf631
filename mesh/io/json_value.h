#pragma once
// A small JSON reader for the checks that run on a glTF file's JSON before
// the library sees it. Only what those checks need: the whole document as
// a tree of values, with a depth limit so that hostile nesting cannot
// exhaust the stack.

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quorel {

struct JsonValue {
  enum class Kind { Null, Bool, Number, String, Array, Object };
  Kind kind = Kind::Null;
  bool boolean = false;
  double number = 0;
  std::string text;  // a string's value, escapes decoded only for \" and \\ (others kept as written)
  std::vector<JsonValue> items;
  std::map<std::string, JsonValue, std::less<>> members;  // a repeated key keeps its last value

  // The member `key` of an object; null when this is no object or lacks it.
  const JsonValue* member(std::string_view key) const;
};

// Nesting deeper than this is refused.
inline constexpr int kMostJsonDepth = 128;

// The document in `text`. Raises "JSON: <what> at byte <n>" on malformed
// text, nesting past kMostJsonDepth, or text after the value.
JsonValue parseJson(std::string_view text);

}  // namespace quorel
