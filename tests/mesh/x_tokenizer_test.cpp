#include "mesh/io/x_tokenizer.h"

#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <streambuf>

#include "mesh_fixtures.h"

namespace quorel {

namespace {

// Every token of `text` as "code text" until the stream ends.
std::vector<std::string> tokensOf(const std::string& text, std::string* end = nullptr) {
  XTokenStream stream(std::make_unique<std::istringstream>(text));
  std::vector<std::string> out;
  const std::string message = thrown([&] {
    for (;;) {
      const XToken t = stream.nextToken();
      out.push_back(std::to_string(t.type) + " " + t.text);
    }
  });
  if (end != nullptr) *end = message;
  return out;
}

using Tokens = std::vector<std::string>;

TEST(XTokenizer, Table) {
  struct Case {
    std::string input;
    Tokens tokens;
  } cases[] = {
      {"Mesh Patient-1 {", {"4 Mesh", "10 Patient-1", "123 {"}},
      {"-1.5e-3;", {"12 -1.5e-3", "59 ;"}},
      {"1.0E5 ", {"12 1.0E5"}},
      {"1e+06 -2.5E-07 1E+38 ", {"12 1e+06", "12 -2.5E-07", "12 1E+38"}},
      {"1+2 ", {"12 1", "43 +", "12 2"}},  // '+' only after an exponent mark
      {"a/b ", {"10 a", "47 /", "10 b"}},
      {"a//b\n", {"10 a"}},
      {"# comment Header\nHeader ", {"1 Header"}},
      {"# it's\n", {"10 s"}},
      {"\"tex.jpg\"", {"11 tex.jpg"}},
      {"header ", {"10 header"}},
      {"\"a\\\"b\" ", {"11 a\\\"b"}},
      {"1-2 1.2.3 ", {"12 1-2", "12 1.2.3"}},
      {"FrameTransformMatrix TextureFilename MeshMaterialList ",
       {"8 FrameTransformMatrix", "9 TextureFilename", "7 MeshMaterialList"}},
      {"x!y\x80z ", {"10 x", "10 y", "10 z"}},
      {"( ) * + , . : = [ \\ ]",
       {"40 (", "41 )", "42 *", "43 +", "44 ,", "46 .", "58 :", "61 =", "91 [", "92 \\", "93 ]"}},
      {"}", {"125 }"}},
      {"Frame", {}},  // runs into the end: lost
      {"", {}},
  };
  for (const auto& c : cases) {
    std::string end;
    EXPECT_EQ(tokensOf(c.input, &end), c.tokens) << c.input;
    EXPECT_EQ(end, "End of file") << c.input;
  }
}

TEST(XTokenizer, TokenLengthLimit) {
  std::string end;
  const std::string longest(XLexer::kMaxToken, 'a');
  EXPECT_EQ(tokensOf(longest + " ", &end).at(0).size(), 3 + XLexer::kMaxToken);
  tokensOf(longest + "a ", &end);
  EXPECT_EQ(end, "parser overflow!!!");
}

TEST(XTokenizer, PutBackAndMissingFile) {
  XTokenStream stream(std::make_unique<std::istringstream>("a b "));
  XToken a = stream.nextToken();
  stream.putBack(a);
  EXPECT_EQ(stream.nextToken().text, "a");
  EXPECT_EQ(stream.nextToken().text, "b");
  XTokenStream missing("/nonexistent/file.x");
  EXPECT_EQ(thrown([&] { missing.nextToken(); }), "End of file");
}

// Each token knows the line it starts on; a string keeps the line of its
// opening quote, and the stream's line is where reading stopped.
TEST(XTokenizer, LinesOfTokens) {
  XTokenStream stream(std::make_unique<std::istringstream>("a\r\nb // c\n\n  \"d\ne\" 12\n# x\n{\n"));
  std::vector<std::pair<std::string, int>> got;
  const std::string end = thrown([&] {
    for (;;) {
      const XToken t = stream.nextToken();
      got.emplace_back(t.text, t.line);
    }
  });
  EXPECT_EQ(end, "End of file");
  EXPECT_EQ(got, (std::vector<std::pair<std::string, int>>{{"a", 1}, {"b", 2}, {"d\ne", 4}, {"12", 5}, {"{", 7}}));
  EXPECT_EQ(stream.line(), 7);
}

// Looking ahead keeps the order of the tokens and of those put back.
TEST(XTokenizer, PeekKeepsOrder) {
  XTokenStream stream(std::make_unique<std::istringstream>("a b c d "));
  XToken a = stream.nextToken();
  stream.putBack(a);
  EXPECT_EQ(stream.peek(2).text, "c");
  EXPECT_EQ(stream.peek(0).text, "a");
  std::string order;
  for (int i = 0; i < 4; ++i) order += stream.nextToken().text;
  EXPECT_EQ(order, "abcd");
}

// Blanks without end, as a pipe or a device may deliver them.
class EndlessBlanks : public std::streambuf {
 protected:
  int_type underflow() override {
    block_.fill(' ');
    setg(block_.data(), block_.data(), block_.data() + block_.size());
    return ' ';
  }

 private:
  std::array<char, 1 << 16> block_{};
};

// Input that is no text, or never ends, stops the scanner with a message
// instead of being skipped forever.
TEST(XTokenizer, NulBytesAndEndlessInputEnd) {
  std::string end;
  EXPECT_EQ(tokensOf(std::string("Mesh \0 {", 9), &end), Tokens{"4 Mesh"});
  EXPECT_EQ(end, "a NUL byte: not a text file");
  tokensOf(std::string(100, '\0'), &end);
  EXPECT_EQ(end, "a NUL byte: not a text file");

  EndlessBlanks blanks;
  XTokenStream endless(std::make_unique<std::istream>(&blanks));
  EXPECT_EQ(thrown([&] { endless.nextToken(); }), "text longer than " + std::to_string(kMaxXTextBytes) + " bytes");
}

TEST(XTokenizer, CharClasses) {
  EXPECT_EQ(XLexer::charClass('-'), '1');
  EXPECT_EQ(XLexer::charClass('_'), 'A');
  EXPECT_EQ(XLexer::charClass('\r'), ' ');
  EXPECT_EQ(XLexer::charClass('\n'), 0);
  EXPECT_EQ(XLexer::charClass('{'), '{');
  EXPECT_EQ(XLexer::charClass(200), 0);
}

}  // namespace

}  // namespace quorel
