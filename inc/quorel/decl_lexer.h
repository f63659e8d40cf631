#pragma once
// The lexer of the declaration language, the typed text in which the
// configuration is written (decl_parser.h builds trees from it).
//
//   DeclStream  one byte at a time from an input stream, with one byte of
//               pushback
//   DeclLexer   a seven-state scanner: identifiers, numbers, strings and
//               single punctuation characters; blanks, ';' and other unknown
//               bytes and "//" line comments are skipped
//   DeclInput   the lexer plus the keyword map: hands the parser its symbols
//
// The scanner runs in constant stack whatever the input. Failures are thrown
// C strings: "End of file" (a byte is needed and there is none, also for a
// file that could not be opened), "parser overflow!!!" (a token of more than
// kDeclMaxTokenLength characters), "a NUL byte at line N: not a text file"
// and "input longer than kDeclMaxInputBytes bytes" (so that /dev/zero or an
// endless pipe ends at once instead of being skipped forever).

#include <array>
#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <string_view>

#include "quorel/tree.h"

namespace quorel {

// Token codes the parser sees. Single punctuation characters are their own
// character codes.
enum DeclTokenCode : int32_t {
  kDeclEnd = 0,
  kDeclNumber = 258,
  kDeclString = 259,
  kDeclIdentifier = 260,
  kDeclKwInt = 261,
  kDeclKwShort = 262,
  kDeclKwFloat = 263,
  kDeclKwHalf = 264,
  kDeclKwStruct = 266,
  kDeclKwChar = 267,
  kDeclKwDouble = 268,
  kDeclKwString = 271,
  kDeclKwUnsigned = 272,
};

// Longest token text the scanner keeps (the buffer holds two bytes more).
inline constexpr int32_t kDeclMaxTokenLength = 16382;
// Most bytes one declaration text may have: a configuration is a few
// kilobytes; this bounds the work and the values one input can cause.
inline constexpr int64_t kDeclMaxInputBytes = int64_t{1} << 24;

// Reads one byte at a time; pushBack makes the next get deliver the same byte
// again. Lines are counted for messages (the first line is 1); a newline
// counts once it is delivered for good.
class DeclStream {
 public:
  explicit DeclStream(std::unique_ptr<std::istream> in);

  bool isOpen() const;
  // The next byte; "End of file" when the stream has none; raises on a NUL
  // byte and beyond kDeclMaxInputBytes.
  char get();
  void pushBack() { pushedBack_ = true; }
  // The line of the last byte delivered.
  int32_t line() const { return pushedBack_ && current_ == '\n' ? line_ - 1 : line_; }

 private:
  std::unique_ptr<std::istream> in_;
  bool pushedBack_ = false;
  char current_ = 0;
  int32_t line_ = 1;
  int64_t delivered_ = 0;
};

// A scanned token. kind: 'I' identifier, 'N' number, 'S' string (without its
// quotes, backslashes kept verbatim), or the punctuation character itself.
struct DeclToken {
  std::string text;
  int32_t kind = 0;
};

class DeclLexer {
 public:
  enum CharClass : uint8_t { kEndOfLine, kBlank, kPunctuation, kLetter, kDigit };

  explicit DeclLexer(std::unique_ptr<std::istream> in);

  DeclToken next();
  // Adds a byte to the token text; beyond kDeclMaxTokenLength bytes raises
  // "parser overflow!!!".
  void append(char c);
  // kEndOfLine is the newline and every byte that is neither blank,
  // punctuation, letter nor digit (';', '#', control bytes, bytes >= 128).
  static CharClass charClass(char c);

  const DeclStream& stream() const { return stream_; }

 private:
  DeclToken emit(int32_t kind);

  DeclStream stream_;
  std::array<char, kDeclMaxTokenLength + 2> text_{};
  int32_t length_ = 0;
  int32_t state_ = 0;
};

// The decimal number at the start of `text`: digits, optionally '.' and
// digits, optionally 'e' or 'E', a sign and digits; the rest is ignored
// ("12x5" is 12, "0x10" is 0, "1e" is 1). Correctly rounded, independent of
// the locale; too large gives infinity, too small 0.
double declNumberValue(std::string_view text);

// One symbol for the parser: a token code plus its number or text.
struct DeclSymbol {
  int32_t code = kDeclEnd;
  double number = 0;  // kDeclNumber
  std::string text;   // kDeclIdentifier, kDeclString
};

class DeclInput {
 public:
  explicit DeclInput(std::unique_ptr<std::istream> in);

  // The next symbol: keywords by the keyword map, other identifiers as
  // kDeclIdentifier, numbers with their value.
  DeclSymbol next();

  const DeclLexer& lexer() const { return lexer_; }

 private:
  pnt keywords_;  // keyword -> token code (tInt entries)
  DeclLexer lexer_;
};

}  // namespace quorel
