/*
 * Parses JSON text by recursive descent. parseJson builds a JsonParser over the text, and
 * document() reads one value and then allows only whitespace after it. parseValue picks the kind
 * from the first character and recurses into arrays and objects with depth + 1, so deep nesting is
 * refused before the stack grows further. Every read advances one shared offset, at_, which each
 * error message reports. member() finds keys through the map's transparent comparison without
 * building a std::string.
 */
#include "mesh/io/json_value.h"

#include <cstdlib>
#include <cstring>

#include "quorel/error.h"

namespace quorel {

namespace {

class JsonParser {
 public:
  explicit JsonParser(std::string_view text) : text_(text) {}

  JsonValue document() {
    JsonValue value = parseValue(0);
    skipSpace();
    if (at_ != text_.size()) fail("text after the document");
    return value;
  }

 private:
  // Every parse error leaves through here with the current offset; for the text "1 2" the message
  // is "JSON: text after the document at byte 2".
  [[noreturn]] void fail(const char* what) const { raiseError("JSON: %s at byte %zu", what, at_); }

  void skipSpace() {
    while (at_ < text_.size() && std::strchr(" \t\r\n", text_[at_]) != nullptr && text_[at_] != '\0') ++at_;
  }

  bool take(char c) {
    skipSpace();
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }

  void expect(char c) {
    if (!take(c)) fail(c == ':' ? "':' expected" : c == ']' ? "',' or ']' expected" : "',' or '}' expected");
  }

  void word(std::string_view w) {
    if (text_.substr(at_, w.size()) != w) fail("unknown word");
    at_ += w.size();
  }

  std::string parseString() {
    if (!take('"')) fail("string expected");
    std::string out;
    while (at_ < text_.size() && text_[at_] != '"') {
      char c = text_[at_++];
      if (static_cast<unsigned char>(c) < 0x20) fail("control character in a string");
      if (c == '\\') {
        // A backslash as the last byte leaves the loop, which then fails as an unterminated
        // string.
        if (at_ == text_.size()) break;
        c = text_[at_++];
        if (c != '"' && c != '\\') out += '\\';
      }
      out += c;
    }
    if (at_ == text_.size()) fail("unterminated string");
    ++at_;
    return out;
  }

  double parseNumber() {
    const std::size_t start = at_;
    while (at_ < text_.size() && std::strchr("+-0123456789.eE", text_[at_]) != nullptr && text_[at_] != '\0') ++at_;
    const std::string digits(text_.substr(start, at_ - start));
    char* end = nullptr;
    const double value = std::strtod(digits.c_str(), &end);
    if (digits.empty() || end != digits.c_str() + digits.size()) fail("malformed number");
    return value;
  }

  JsonValue parseValue(int depth) {
    // The top value has depth 0 and each enclosing array or object adds 1: in [[1]] the 1 is at
    // depth 2, and a value at depth 129 fails.
    if (depth > kMostJsonDepth) fail("nesting too deep");
    skipSpace();
    if (at_ == text_.size()) fail("value expected");
    JsonValue value;
    const char c = text_[at_];
    if (c == '{') {
      ++at_;
      value.kind = JsonValue::Kind::Object;
      if (take('}')) return value;
      do {
        std::string key = parseString();
        expect(':');
        // A repeated key overwrites the earlier value.
        value.members[std::move(key)] = parseValue(depth + 1);
      } while (take(','));
      expect('}');
    } else if (c == '[') {
      ++at_;
      value.kind = JsonValue::Kind::Array;
      if (take(']')) return value;
      do value.items.push_back(parseValue(depth + 1));
      while (take(','));
      expect(']');
    } else if (c == '"') {
      value.kind = JsonValue::Kind::String;
      value.text = parseString();
    } else if (c == 't' || c == 'f') {
      value.kind = JsonValue::Kind::Bool;
      value.boolean = c == 't';
      word(c == 't' ? "true" : "false");
    } else if (c == 'n') {
      word("null");
    } else {
      // Any other first character is read as a number; a character that cannot start one gives an
      // empty run and fails as malformed.
      value.kind = JsonValue::Kind::Number;
      value.number = parseNumber();
    }
    return value;
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

}  // namespace

const JsonValue* JsonValue::member(std::string_view key) const {
  if (kind != Kind::Object) return nullptr;
  const auto it = members.find(key);
  return it == members.end() ? nullptr : &it->second;
}

JsonValue parseJson(std::string_view text) { return JsonParser(text).document(); }

}  // namespace quorel
