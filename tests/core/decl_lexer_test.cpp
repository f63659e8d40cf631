/*
 * Tests for the declaration lexer. symbols() runs DeclInput over in-memory text and prints each
 * symbol's code, adding the value for numbers, identifiers and strings, so a whole token stream
 * compares as one string. Other tests cover declNumberValue's reading of a decimal prefix, the
 * token length limit, the "End of file" raised inside any token, the byte-to-class table, and line
 * counting in the lexer's stream.
 */
#include "quorel/decl_lexer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "support/thrown.h"

namespace quorel {

namespace {

// Wraps a string in an owned input stream, the form DeclInput takes.
std::unique_ptr<std::istream> text(const std::string& s) { return std::make_unique<std::istringstream>(s); }

// Every symbol of `s` up to (not including) the first '}' it yields.
std::string symbols(const std::string& s) {
  // The appended " }" gives the loop a symbol to stop on. Without it, next() would reach the end
  // of the input and throw "End of file". The blank before the brace ends any token still open,
  // such as a trailing number.
  DeclInput input(text(s + " }"));
  std::ostringstream out;
  // Codes print as integers, so a one-character symbol shows its character code: '=' prints as 61
  // and '/' as 47.
  for (DeclSymbol sym = input.next(); sym.code != '}'; sym = input.next()) {
    out << sym.code;
    if (sym.code == kDeclNumber) out << ":" << sym.number;
    // Only these three kinds carry a value; keywords and punctuation print their code alone.
    if (sym.code == kDeclIdentifier || sym.code == kDeclString) out << ":" << sym.text;
    out << " ";
  }
  return out.str();
}

TEST(DeclLexer, ScansTokens) {
  const struct {
    std::string input, symbols;
  } cases[] = {
      {"int w = 640", "261 260:w 61 258:640 "},
      {"half h=PI/2", "264 260:h 61 260:PI 47 258:2 "},
      {R"("a\"b")", R"(259:a\"b )"},                    // backslash and quote kept, one token
      {"\"two\nlines\"", "259:two\nlines "},            // strings span lines
      {"x1_y 1x5", "260:x1_y 258:1 "},                  // one identifier, one number worth 1
      {"// note; int a = 1\n", "261 260:a 61 258:1 "},  // a comment ends at ';'
      {"// int a = 1\nshort b", "262 260:b "},          // and at the end of the line
      {"1e-5", "258:1 45 258:5 "},                      // a minus is never part of a number
      {".5", "46 258:5 "},                              // a number starts with a digit
      {"short unsigned char string struct double float", "262 272 267 271 266 268 263 "},
      {"a\x80\xff\x01;#<>!b", "260:a 260:b "},  // unknown bytes are blanks
      {"a/b", "260:a 47 260:b "},
      {"a:\\[](),+*", "260:a 58 92 91 93 40 41 44 43 42 "},
      {"\t\r\v\fInt", "260:Int "},  // keywords are case-sensitive
  };
  for (const auto& c : cases) EXPECT_EQ(symbols(c.input), c.symbols) << c.input;
}

// declNumberValue reads only the longest leading decimal number. "12x5" gives 12, "0x10" gives 0,
// and "1e" keeps 1 because the exponent has no digits. Overflow gives infinity and underflow gives
// zero, even with 400 mantissa digits. "0." with 400 zeros and then "1e500" gives 1e99, because
// the exponent offsets the digit's place: 10^-401 × 10^500 = 10^99.
TEST(DeclLexer, NumberValueTakesTheLongestDecimalPrefix) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    std::string text;
    double value;
  } cases[] = {
      {"1.5e3", 1500},
      {"12x5", 12},
      {"0x10", 0},
      {"1e", 1},
      {"1.5.3", 1.5},
      {"0.1", 0.1},
      {"7.", 7},
      {"1e999", inf},
      {"1e-999", 0},
      {"2E2", 200},
      {"12345678901234567890123", 12345678901234567890123.0},
      {"1" + std::string(400, '0'), inf},
      {"0." + std::string(400, '0') + "1", 0},
      {"0." + std::string(400, '0') + "1e500", 1e99},
      {"1e99999999999999999999999", inf},
  };
  for (const auto& c : cases) EXPECT_EQ(declNumberValue(c.text), c.value) << c.text;
}

// kDeclMaxTokenLength characters is the longest identifier, string body or number accepted; the
// quotes of a string don't count. One character more makes next() throw.
TEST(DeclLexer, TokenLengthLimit) {
  const std::string fits(kDeclMaxTokenLength, 'a');
  EXPECT_EQ(symbols(fits), "260:" + fits + " ");
  EXPECT_EQ(symbols("\"" + fits + "\""), "259:" + fits + " ");
  for (const std::string& tooLong : {fits + "a", "\"" + fits + "a\"", std::string(kDeclMaxTokenLength + 1, '7')}) {
    // The trailing blank ends the token, so the overflow, not the end of input, is what stops the
    // scan.
    DeclInput input(text(tooLong + " "));
    EXPECT_EQ(thrown([&] { input.next(); }), "parser overflow!!!");
  }
}

TEST(DeclLexer, EndOfFileInsideATokenOrComment) {
  // End of input raises "End of file" in every case listed: before any token, inside a string
  // (even right after a backslash), inside a comment, identifier or number, or after a lone '/'.
  for (const char* s : {"", "   ", "\"open string", "\"ends in escape\\", "// comment", "ident", "12", "/"}) {
    DeclInput input(text(s));
    EXPECT_EQ(thrown([&] { input.next(); }), "End of file") << s;
  }
  // A stream that failed to open counts as empty input and raises the same message.
  DeclInput missing(std::make_unique<std::ifstream>("/nonexistent/file.txt"));
  EXPECT_FALSE(missing.lexer().stream().isOpen());
  EXPECT_EQ(thrown([&] { missing.next(); }), "End of file");
}

// Every byte value maps to one of the five classes. Given 5 blanks, 16 punctuation marks, 53
// letters and 10 digits, the other 172 bytes are end-of-line. These include all 128 high bytes,
// the newline and ';', which is why a comment stops at ';'.
TEST(DeclLexer, CharacterClassesCoverEveryByte) {
  int counts[5] = {};
  for (int c = 0; c < 256; ++c) ++counts[DeclLexer::charClass(static_cast<char>(c))];
  EXPECT_EQ(counts[DeclLexer::kBlank], 5);
  EXPECT_EQ(counts[DeclLexer::kPunctuation], 16);
  EXPECT_EQ(counts[DeclLexer::kLetter], 53);
  EXPECT_EQ(counts[DeclLexer::kDigit], 10);
  for (int c = 128; c < 256; ++c) EXPECT_EQ(DeclLexer::charClass(static_cast<char>(c)), DeclLexer::kEndOfLine);
  EXPECT_EQ(DeclLexer::charClass('\n'), DeclLexer::kEndOfLine);
  EXPECT_EQ(DeclLexer::charClass(';'), DeclLexer::kEndOfLine);
}

TEST(DeclLexer, LongRunsScanInConstantStack) {
  // A megabyte of comment and blanks between two tokens.
  std::string s = "a";
  // Each line is 45 bytes, so 20000 lines make 900000 bytes. Scanning them must not grow the stack
  // per comment or blank.
  for (int i = 0; i < 20000; ++i) s += " // " + std::string(40, 'x') + "\n";
  EXPECT_EQ(symbols(s + "b"), "260:a 260:b ");
}

// line() starts at 1 and rises as each newline is consumed.
TEST(DeclLexer, CountsLines) {
  DeclInput input(text("a\n\nb\n c "));
  input.next();
  EXPECT_EQ(input.lexer().stream().line(), 1);  // the newline after a is only peeked at
  input.next();
  // Reading b consumes the two newlines after a.
  EXPECT_EQ(input.lexer().stream().line(), 3);
  input.next();
  // Reading c consumes the newline after b; the blank after c is left unread.
  EXPECT_EQ(input.lexer().stream().line(), 4);
}

}  // namespace

}  // namespace quorel
