// Inputs at the parser's limits: deep nesting, long lists, long tokens.

#include <gtest/gtest.h>

#include <string>

#include "decl_test_util.h"

namespace quorel {

namespace {

using namespace std::string_literals;

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST(DeclLimits, StructureNesting) {
  const int fits = kDeclScopeSlots - 1;
  DeclOutcome r = parseDecl("{ " + repeat("struct s { ", fits) + "int a = 1" + repeat(" }", fits) + " }");
  EXPECT_TRUE(r.complete) << r.err;
  pnt node = r.root;
  for (int i = 0; i < fits; ++i) node = node.child("s");
  EXPECT_EQ(node.child("a").rInt(), 1);

  r = parseDecl("{ " + repeat("struct s { ", fits + 1) + "int a = 1" + repeat(" }", fits + 1) + " }");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, " error=!!!too many open structures (at most 1999)\n");
}

TEST(DeclLimits, ListOfStructuresUsesOneSlotPerElement) {
  const int fits = kDeclScopeSlots - 2;  // the list itself takes a slot
  DeclOutcome r = parseDecl("{ struct s[] { " + repeat("{int k = 1} ", fits) + "} }");
  EXPECT_TRUE(r.complete) << r.err;
  EXPECT_EQ(r.root.child("s").rNsa().size(), static_cast<std::size_t>(fits));

  r = parseDecl("{ struct s[] { " + repeat("{int k = 1} ", fits + 1) + "} }");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, " error=!!!too many open structures (at most 1999)\n");
}

TEST(DeclLimits, ParenthesisNesting) {
  const int fits = kDeclMaxParenDepth;
  DeclOutcome r = parseDecl("{ int a = " + repeat("(", fits) + "5" + repeat(")", fits) + " }");
  EXPECT_TRUE(r.complete);
  EXPECT_EQ(r.root.child("a").rInt(), 5);

  r = parseDecl("{ int a = " + repeat("(", fits + 1) + "5" + repeat(")", fits + 1) + " }");
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(r.complete);
  EXPECT_EQ(r.out, " error = memory exhausted");

  // Unary minus does not nest.
  r = parseDecl("{ int a = " + repeat("-", 100001) + "5 }");
  EXPECT_EQ(r.root.child("a").rInt(), -5);
}

TEST(DeclLimits, TokenLength) {
  const std::string name(kDeclMaxTokenLength, 'n');
  DeclOutcome r = parseDecl("{ int " + name + " = 1 }");
  EXPECT_TRUE(r.complete);
  EXPECT_EQ(r.root.child(name).rInt(), 1);

  r = parseDecl("{ int " + name + "n = 1 }");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, " error=!!!parser overflow!!!\n");
}

TEST(DeclLimits, ManyValues) {
  DeclOutcome r = parseDecl("{ float v[] = {" + repeat("1.5, ", 99999) + "2} }");
  ASSERT_TRUE(r.complete);
  const cArray& a = r.root.child("v").rCa();
  ASSERT_EQ(a.nx, 100000);
  EXPECT_EQ(a.as<float>()[99998], 1.5f);
  EXPECT_EQ(a.as<float>()[99999], 2.0f);
}

// Input that is no text, or never ends, stops the parse at once with a
// message instead of being skipped forever (/dev/zero, an endless pipe).
TEST(DeclLimits, NulBytesAndEndlessInput) {
  const struct {
    const char* what;
    std::string text;
    std::string err;
  } cases[] = {
      {"NUL bytes only", std::string(1000, '\0'), " error=!!!a NUL byte at line 1: not a text file\n"},
      {"NUL in a comment", "{ int a = 1\n// note \0\n}"s, " error=!!!a NUL byte at line 2: not a text file\n"},
      {"NUL in a string", "{ string s = \"a\0b\" }"s, " error=!!!a NUL byte at line 1: not a text file\n"},
      {"endless blanks", std::string(kDeclMaxInputBytes + 1, ' '), " error=!!!input longer than 16777216 bytes\n"},
      {"long comment", "{ int a = 1 //" + std::string(kDeclMaxInputBytes, 'c'),
       " error=!!!input longer than 16777216 bytes\n"},
  };
  for (const auto& c : cases) {
    const DeclOutcome r = parseDecl(c.text);
    EXPECT_EQ(r.status, 0) << c.what;
    EXPECT_FALSE(r.complete) << c.what;
    EXPECT_EQ(r.err, c.err) << c.what;
  }
  // Just below the bound the text still reads.
  const std::string padded = "{ int a = 1 }";
  EXPECT_TRUE(parseDecl(std::string(kDeclMaxInputBytes - padded.size(), ' ') + padded).complete);
}

// Each array and all arrays of one text together stay within
// kDeclMaxArrayBytes; an array beyond it is skipped with its message.
TEST(DeclLimits, ArraysTogether) {
  // Four int arrays of a quarter of the bound each fill it exactly.
  std::string quarters;
  for (const char* name : {"a", "b", "c", "d"}) {
    quarters += std::string("int ") + name + "[" + std::to_string(kDeclMaxArrayBytes / 16) + "] = {1} ";
  }
  const std::string tooMuch = "the arrays of one text hold at most 67108864 bytes together";
  const struct {
    const char* what;
    std::string text;
    std::size_t arrays;
    std::string out;
  } cases[] = {
      {"four quarters fit", "{ " + quarters + "}", 4, ""},
      {"a fifth does not", "{ " + quarters + "char e[1] = {5} }", 4, "[e] array too large: " + tooMuch},
      {"one byte too many", "{ char a[67108864] = {1} char b[1] = {2} }", 1, "[b] array too large: " + tooMuch},
  };
  for (const auto& c : cases) {
    const DeclOutcome r = parseDecl(c.text);
    ASSERT_TRUE(r.complete) << c.what;
    EXPECT_EQ(r.root.rNs().size(), c.arrays) << c.what;
    EXPECT_EQ(r.out, c.out) << c.what;
  }
}

}  // namespace

}  // namespace quorel
