/*
 * A state machine over DeclStream that reads one character at a time. It classes each byte with a
 * 256-entry table and gathers token text in a fixed buffer. It emits tokens tagged 'I', 'S', 'N'
 * or the punctuation character itself, and skips blanks and // comments. DeclStream counts lines,
 * allows one character of push-back, and raises on NUL bytes or on input past its size limit.
 */
#include "quorel/decl_lexer.h"

#include <array>

#include "quorel/error.h"

namespace quorel {

namespace {
const char* const kEndOfFile = "End of file";

// Scanner states: between tokens, in a string, in an identifier, in a
// number, after a backslash in a string, after one '/', in a line comment.
enum State : int32_t { kStart, kInString, kInIdentifier, kInNumber, kEscape, kSlash, kComment };

constexpr std::array<DeclLexer::CharClass, 256> makeClassTable() {
  std::array<DeclLexer::CharClass, 256> table{};  // kEndOfLine for everything else
  for (unsigned char c : {' ', '\t', '\r', '\v', '\f'}) table[c] = DeclLexer::kBlank;
  for (unsigned char c : {'"', '(', ')', '*', '+', ',', '-', '.', '/', ':', '=', '[', '\\', ']', '{', '}'})
    table[c] = DeclLexer::kPunctuation;
  for (int c = 'A'; c <= 'Z'; ++c) table[c] = DeclLexer::kLetter;
  for (int c = 'a'; c <= 'z'; ++c) table[c] = DeclLexer::kLetter;
  table['_'] = DeclLexer::kLetter;
  for (int c = '0'; c <= '9'; ++c) table[c] = DeclLexer::kDigit;
  return table;
}
constexpr std::array<DeclLexer::CharClass, 256> kClassTable = makeClassTable();

// A number runs on over digits, '.', 'e' and 'x'; signs are not part of it.
bool continuesNumber(char c) {
  return DeclLexer::charClass(c) == DeclLexer::kDigit || c == '.' || c == 'e' || c == 'x';
}
}  // namespace

DeclStream::DeclStream(std::unique_ptr<std::istream> in) : in_(std::move(in)) {}

bool DeclStream::isOpen() const { return in_ != nullptr && in_->rdbuf() != nullptr && !in_->fail(); }

char DeclStream::get() {
  if (pushedBack_) {
    pushedBack_ = false;
    // A pushed-back character is returned again without counting it as another byte or line.
    return current_;
  }
  std::streambuf* buffer = in_ != nullptr && !in_->fail() ? in_->rdbuf() : nullptr;
  const int c = buffer != nullptr ? buffer->sbumpc() : std::char_traits<char>::eof();
  // End of input unwinds as a thrown C string, which DeclParser::parse catches as a message.
  if (c == std::char_traits<char>::eof()) throw kEndOfFile;
  if (c == 0) raiseError("a NUL byte at line %d: not a text file", line_);
  // delivered_ counts every byte read, so the limit caps the whole input, not one token.
  if (++delivered_ > kDeclMaxInputBytes) {
    raiseError("input longer than %lld bytes", static_cast<long long>(kDeclMaxInputBytes));
  }
  current_ = static_cast<char>(c);
  if (current_ == '\n') ++line_;
  return current_;
}

DeclLexer::DeclLexer(std::unique_ptr<std::istream> in) : stream_(std::move(in)) {}

DeclLexer::CharClass DeclLexer::charClass(char c) { return kClassTable[static_cast<unsigned char>(c)]; }

void DeclLexer::append(char c) {
  // The byte is stored before the length check, so text_ needs room for kDeclMaxTokenLength + 1
  // bytes.
  text_[static_cast<std::size_t>(length_++)] = c;
  if (length_ > kDeclMaxTokenLength) raiseError("parser overflow!!!");
}

DeclToken DeclLexer::emit(int32_t kind) {
  DeclToken token{std::string(text_.data(), static_cast<std::size_t>(length_)), kind};
  length_ = 0;
  state_ = kStart;
  return token;
}

DeclToken DeclLexer::next() {
  for (;;) {
    const char c = stream_.get();
    const CharClass cls = charClass(c);
    switch (state_) {
      case kStart:
        // Every byte the table leaves unclassed, such as '\n', '#' or any non-ASCII byte, is
        // kEndOfLine and is skipped here like a blank.
        if (cls == kEndOfLine || cls == kBlank) break;
        if (c == '"') {
          state_ = kInString;
        } else if (c == '/') {
          state_ = kSlash;
        } else if (cls == kDigit) {
          append(c);
          state_ = kInNumber;
        } else if (cls == kLetter) {
          append(c);
          state_ = kInIdentifier;
        } else {
          append(c);
          // Other punctuation becomes a one-character token whose kind is its own code; for
          // example '{' gives kind 123.
          return emit(static_cast<unsigned char>(c));
        }
        break;
      case kInString:
        // The quotes are dropped and escapes stay as written: "a\"b" gives the text a\"b,
        // backslash included.
        if (c == '"') return emit('S');
        append(c);
        if (c == '\\') state_ = kEscape;
        break;
      case kEscape:
        append(c);
        state_ = kInString;
        break;
      case kInIdentifier:
        if (cls == kLetter || cls == kDigit) {
          append(c);
          break;
        }
        // The character that ended the identifier is pushed back, so the next call starts from it.
        stream_.pushBack();
        return emit('I');
      case kInNumber:
        if (continuesNumber(c)) {
          append(c);
          break;
        }
        stream_.pushBack();
        return emit('N');
      case kSlash:
        if (c == '/') {
          state_ = kComment;
          break;
        }
        stream_.pushBack();
        append('/');
        return emit('/');
      case kComment:
        if (cls == kEndOfLine) state_ = kStart;
        break;
      default: raiseError("Unknow status!!!");
    }
  }
}

}  // namespace quorel
