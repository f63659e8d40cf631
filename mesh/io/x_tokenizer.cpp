/*
 * Turns bytes into .x tokens in three layers. XCharSource delivers bytes with one byte of
 * push-back and counts lines. XLexer classifies each byte through kClass and runs a state machine
 * that emits token text and a scanner kind. XTokenStream maps kinds and keywords to XTokenCode and
 * queues tokens that are put back or peeked. Every error, the end of input included, is thrown
 * from XCharSource or XLexer and passes straight up to the reader.
 */
#include "mesh/io/x_tokenizer.h"

#include <array>
#include <fstream>
#include <string_view>

#include "quorel/error.h"

namespace quorel {

namespace {

// Order matters: entry i gets token code i + 1, matching kXHeader through kXTextureFilename.
constexpr std::array<std::string_view, 9> kKeywords = {"Header",           "Frame",
                                                       "Material",         "Mesh",
                                                       "MeshNormals",      "MeshTextureCoords",
                                                       "MeshMaterialList", "FrameTransformMatrix",
                                                       "TextureFilename"};

constexpr std::array<int, 256> makeClassTable() {
  std::array<int, 256> table{};
  // Punctuation is its own class, so the number state tests '+' and '.' by byte, and a leading '.'
  // or '+' becomes a punctuation token.
  for (unsigned char c : std::string_view("\"#()*+,./:;=[\\]{}")) table[c] = c;
  // '-' shares the digit class, so it starts a number and continues both numbers and identifiers.
  for (int c = '0'; c <= '9'; ++c) table[c] = '1';
  table['-'] = '1';
  for (int c = 'A'; c <= 'Z'; ++c) table[c] = 'A';
  for (int c = 'a'; c <= 'z'; ++c) table[c] = 'A';
  table['_'] = 'A';
  // The newline stays in class 0, which is skipped between tokens and ends comments.
  for (unsigned char c : std::string_view(" \t\r\v\f")) table[c] = ' ';
  return table;
}
constexpr std::array<int, 256> kClass = makeClassTable();

enum State { kBetween = 0, kString = 1, kIdentifier = 2, kNumber = 3, kEscape = 4, kSlash = 5, kComment = 6 };

}  // namespace

char XCharSource::next() {
  if (!pushedBack_) {
    const auto c = in_ != nullptr ? in_->sbumpc() : std::char_traits<char>::eof();
    if (c == std::char_traits<char>::eof()) raiseError("End of file");
    if (c == 0) raiseError("a NUL byte: not a text file");
    if (++delivered_ > kMaxXTextBytes) raiseError("text longer than %lld bytes", kMaxXTextBytes);
    // The line advances when the byte after a newline is read, so a newline counts on the line it
    // ends.
    if (current_ == '\n') ++line_;
    current_ = static_cast<char>(c);
  }
  // After pushBack the same byte is returned again without touching the counters.
  pushedBack_ = false;
  return current_;
}

// in_ is declared before source_, so the stream is in place when source_ takes its buffer.
XLexer::XLexer(std::unique_ptr<std::istream> in) : in_(std::move(in)), source_(*in_) {}

int XLexer::charClass(unsigned char c) { return kClass[c]; }

void XLexer::append(char c) {
  if (text_.size() + 1 > kMaxToken) raiseError("parser overflow!!!");
  text_.push_back(c);
}

XToken XLexer::next() {
  const auto finish = [this](int kind) {
    // text_ is cleared after the move so the next token starts empty, since a moved-from string's
    // contents are unspecified.
    XToken token{std::move(text_), kind, tokenLine_};
    text_.clear();
    state_ = kBetween;
    return token;
  };
  for (;;) {
    const char c = source_.next();
    const int k = charClass(static_cast<unsigned char>(c));
    switch (state_) {
      case kBetween:
        if (k == 0 || k == ' ') break;
        // The line of the first byte, saved here, stays the token's line even for a string that
        // spans lines.
        tokenLine_ = source_.line();
        if (k == '"') {
          state_ = kString;
        } else if (k == '#') {
          state_ = kComment;
        } else if (k == '/') {
          state_ = kSlash;
        } else if (k == '1' || k == 'A') {
          append(c);
          state_ = k == '1' ? kNumber : kIdentifier;
        } else {
          append(c);
          return finish(c);
        }
        break;
      case kString:
        // Quotes are not stored; a backslash and the byte after it are kept undecoded, so an
        // escaped quote does not end the string.
        if (k == '"') return finish('S');
        append(c);
        if (k == '\\') state_ = kEscape;
        break;
      case kEscape:
        append(c);
        state_ = kString;
        break;
      case kIdentifier:
        if (k == '1' || k == 'A') {
          append(c);
          break;
        }
        // The byte that ended the identifier is pushed back to be scanned again from kBetween;
        // numbers do the same.
        source_.pushBack();
        return finish('I');
      case kNumber:
        // Digits, '-', '.', 'x', an exponent 'e' or 'E', and '+' right after
        // the exponent mark: writers print large and tiny values as 1e+06.
        if (k == '1' || c == '.' || c == 'e' || c == 'E' || c == 'x' ||
            (c == '+' && (text_.back() == 'e' || text_.back() == 'E'))) {
          append(c);
          break;
        }
        source_.pushBack();
        return finish('N');
      case kSlash:
        if (k == '/') {
          state_ = kComment;
          break;
        }
        source_.pushBack();
        // A lone '/' becomes a punctuation token, while "//" starts a comment like '#'.
        text_.push_back('/');
        return finish('/');
      case kComment:
        if (k == 0) state_ = kBetween;
        break;
    }
  }
}

XTokenStream::XTokenStream(const char* fileName)
    : lexer_(std::make_unique<std::ifstream>(fileName, std::ios::binary)) {}

XTokenStream::XTokenStream(std::unique_ptr<std::istream> in) : lexer_(std::move(in)) {}

XToken XTokenStream::nextToken() {
  if (!pending_.empty()) {
    XToken token = std::move(pending_.front());
    pending_.pop_front();
    return token;
  }
  return fromLexer();
}

const XToken& XTokenStream::peek(std::size_t k) {
  while (pending_.size() <= k) pending_.push_back(fromLexer());
  return pending_[k];
}

XToken XTokenStream::fromLexer() {
  XToken token = lexer_.next();
  switch (token.type) {
    case 'I':
      token.type = kXIdentifier;
      for (std::size_t i = 0; i < kKeywords.size(); ++i) {
        // The keyword match is exact and case-sensitive; any other identifier keeps code 10.
        if (token.text == kKeywords[i]) token.type = static_cast<int>(i) + 1;
      }
      break;
    case 'S': token.type = kXString; break;
    case 'N': token.type = kXNumber; break;
    default: break;
  }
  return token;
}

}  // namespace quorel
