#pragma once
// Tokens of DirectX .x text files.
//
//   XCharSource   one byte at a time from a stream, with one byte of push-back
//   XLexer        seven-state scanner: identifiers 'I', numbers 'N' (digits,
//                 '-', '.', 'x' and an exponent: 1.5e-3, 1E+06), quoted
//                 strings 'S', '/' and single punctuation characters; drops
//                 blanks, "#" and "//" comments (a comment ends at the first
//                 byte of class 0, normally the newline)
//   XTokenStream  maps scanner kinds to token codes (keywords 1..9,
//                 identifier 10, string 11, number 12, punctuation = its byte)
//                 and keeps the tokens the reader puts back
//
// Errors are thrown C strings: "End of file" when a read fails (the normal
// end of every parse; a token running into the end of the data is lost),
// "parser overflow!!!" for a token longer than 16382 bytes, "a NUL byte:
// not a text file" and "text longer than kMaxXTextBytes bytes" (so that
// /dev/zero or an endless pipe ends at once).

#include <deque>
#include <istream>
#include <memory>
#include <string>

#include "mesh/io/model_limits.h"

namespace quorel {

struct XToken {
  std::string text;
  int type = 0;
  int line = 0;  // 1-based line of the token's first byte
};

enum XTokenCode : int {
  kXHeader = 1,
  kXFrame = 2,
  kXMaterial = 3,
  kXMesh = 4,
  kXMeshNormals = 5,
  kXMeshTextureCoords = 6,
  kXMeshMaterialList = 7,
  kXFrameTransformMatrix = 8,
  kXTextureFilename = 9,
  kXIdentifier = 10,
  kXString = 11,
  kXNumber = 12,
};

// Most bytes one .x text may have: far beyond any scan's mesh, and it bounds
// the numbers one input can make the reader collect.
// As long as the largest .x the writer makes (model_limits.h).
inline constexpr long long kMaxXTextBytes = static_cast<long long>(mostModelFileBytes(ModelFormat::X));

class XCharSource {
 public:
  // Reads from `in`, which the caller keeps alive.
  explicit XCharSource(std::istream& in) : in_(in.rdbuf()) {}
  // The next byte, or the last one again after pushBack(). "End of file" at
  // the end; raises on a NUL byte and beyond kMaxXTextBytes.
  char next();
  void pushBack() { pushedBack_ = true; }
  // 1-based line of the byte next() returned last (1 before any byte).
  int line() const { return line_; }

 private:
  std::streambuf* in_;
  char current_ = 0;
  bool pushedBack_ = false;
  long long delivered_ = 0;
  int line_ = 1;
};

class XLexer {
 public:
  // Longest token text in bytes.
  static constexpr std::size_t kMaxToken = 16382;

  explicit XLexer(std::unique_ptr<std::istream> in);
  XToken next();
  // 1-based line the scanner has reached.
  int line() const { return source_.line(); }
  // Class of a byte: the byte itself for " # ( ) * + , . / : ; = [ \ ] { },
  // '1' for digits and '-', 'A' for letters and '_', ' ' for blanks other
  // than the newline, 0 for everything else.
  static int charClass(unsigned char c);

 private:
  void append(char c);

  std::unique_ptr<std::istream> in_;
  XCharSource source_;
  std::string text_;
  int state_ = 0;
  int tokenLine_ = 1;
};

class XTokenStream {
 public:
  // Opens the file in binary mode; a file that does not open gives
  // "End of file" on the first read.
  explicit XTokenStream(const char* fileName);
  explicit XTokenStream(std::unique_ptr<std::istream> in);

  XToken nextToken();
  // 1-based line of the last byte read from the input (tokens put back not
  // counted): where a read stopped.
  int line() const { return lexer_.line(); }
  // The next nextToken() returns this token (tokens put back come out oldest first).
  void putBack(XToken token) { pending_.push_back(std::move(token)); }
  // The token that the (k+1)-th nextToken() from now will return, read
  // ahead and kept in order.
  const XToken& peek(std::size_t k);

 private:
  XToken fromLexer();

  XLexer lexer_;
  std::deque<XToken> pending_;
};

}  // namespace quorel
