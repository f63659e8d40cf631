/*
 * Turns lexer tokens into parser symbols. An identifier that matches the keyword table becomes its
 * keyword code, strings keep their text, numbers get a double from declNumberValue, and a single
 * character keeps its own code. A number out of double range becomes infinity or zero instead of
 * failing.
 */
#include <charconv>
#include <cstdint>
#include <limits>
#include <utility>

#include "quorel/decl_lexer.h"

namespace quorel {

namespace {
bool isDigit(char c) { return c >= '0' && c <= '9'; }

struct Keyword {
  const char* text;
  int32_t code;
};
constexpr Keyword kKeywords[] = {
    {"int", kDeclKwInt},       {"short", kDeclKwShort},   {"float", kDeclKwFloat},
    {"half", kDeclKwHalf},     {"struct", kDeclKwStruct}, {"char", kDeclKwChar},
    {"double", kDeclKwDouble}, {"string", kDeclKwString}, {"unsigned", kDeclKwUnsigned},
};

// The decimal exponent of the leading non-zero digit of a number that
// std::from_chars found out of range: at or above 0 it overflowed, below it
// underflowed.
int64_t leadingDigitExponent(std::string_view number) {
  int64_t integerDigits = 0;
  int64_t leadingZeros = 0;
  bool seenNonZero = false;
  bool inFraction = false;
  std::size_t i = 0;
  // Only the first '.' belongs to the mantissa; a second one stops the scan.
  for (; i < number.size() && (isDigit(number[i]) || (number[i] == '.' && !inFraction)); ++i) {
    if (number[i] == '.') {
      inFraction = true;
      continue;
    }
    if (!inFraction) ++integerDigits;
    if (!seenNonZero && number[i] == '0') {
      ++leadingZeros;
    } else {
      seenNonZero = true;
    }
  }
  int64_t exponent = 0;
  if (i < number.size() && (number[i] == 'e' || number[i] == 'E')) {
    ++i;
    const bool negative = i < number.size() && number[i] == '-';
    if (i < number.size() && (number[i] == '-' || number[i] == '+')) ++i;
    // Saturates: a billion-digit exponent is as out of range as a ten-digit one.
    constexpr int64_t kLimit = int64_t{1} << 40;
    for (; i < number.size() && isDigit(number[i]); ++i) exponent = std::min(kLimit, exponent * 10 + (number[i] - '0'));
    if (negative) exponent = -exponent;
  }
  // For "0.00012e-300": one integer digit and four leading zeros give 1-4-1 = -4, the place of the
  // 1, and adding -300 gives -304, so declNumberValue returns 0.0.
  return integerDigits - leadingZeros - 1 + exponent;
}
}  // namespace

double declNumberValue(std::string_view text) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  if (error == std::errc::result_out_of_range) {
    const std::string_view number(text.data(), static_cast<std::size_t>(end - text.data()));
    // No sign is examined here, so an overflow gives positive infinity.
    return leadingDigitExponent(number) >= 0 ? std::numeric_limits<double>::infinity() : 0.0;
  }
  // from_chars stops at the first character it cannot use, so "0x1f" reads as 0 and "1.5.2" as
  // 1.5; only text with no number at the start gives 0 as an error.
  return error == std::errc() ? value : 0.0;
}

DeclInput::DeclInput(std::unique_ptr<std::istream> in) : lexer_(std::move(in)) {
  keywords_.create(tNameSpace);
  for (const Keyword& k : kKeywords) keywords_.addInt(k.text, k.code);
}

DeclSymbol DeclInput::next() {
  DeclToken token = lexer_.next();
  switch (token.kind) {
    case 'I': {
      pnt keyword;
      // The keyword table is checked first, so a keyword's spelling is never an identifier.
      if (keywords_.find(token.text, keyword)) return {keyword.rInt(), 0, {}};
      return {kDeclIdentifier, 0, std::move(token.text)};
    }
    case 'S': return {kDeclString, 0, std::move(token.text)};
    case 'N': return {kDeclNumber, declNumberValue(token.text), {}};
    default: return {token.kind, 0, {}};
  }
}

}  // namespace quorel
