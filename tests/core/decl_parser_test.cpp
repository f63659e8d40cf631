/*
 * End-to-end tests of DeclParser through parseDecl, which collects the status, completeness, root
 * tree and both output streams. Expected trees are built by hand with listOfMaps and
 * mapWithString, or given as tree dumps. A status of 1 with an incomplete parse marks a syntax
 * error reported to diag(). A status of 0 marks a raised error printed to stderr. In both cases
 * the tree read so far is kept.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "decl_test_util.h"
#include "quorel/numbers.h"
#include "tree_equal.h"

namespace quorel {

namespace {

// Builds a tNameSpaceArray node holding the given namespace nodes in order. This is the shape a
// list such as "struct s[] { ... }" parses to.
pnt listOfMaps(std::initializer_list<pnt> maps) {
  pnt list = pnt::make(tNameSpaceArray);
  for (const pnt& m : maps) list.rNsa().push_back(m);
  return list;
}

// A bare word or quoted string used as a statement is stored under the key "string", so the
// element {"Solid"} parses to this map.
pnt mapWithString(const char* text) {
  pnt m = pnt::make(tNameSpace);
  m.addString("string", text);
  return m;
}

TEST(DeclParser, WorkedExampleBuildsTheViewBlock) {
  const DeclOutcome r = parseDecl(
      "{ struct view { string type = block struct Scale { string type = slider string stype = log "
      "float min = 0.1 float max = 40 float value = 3 } "
      "struct solid[] { {int case = 0} {\"Solid\"} {\"Wire\"} {\"Point\"} } } }");
  // Success is status 1 together with a complete parse. Empty output also shows that no warning
  // was printed.
  ASSERT_EQ(r.status, 1);
  ASSERT_TRUE(r.complete);
  EXPECT_EQ(r.out + r.err, "");

  // The expected tree mirrors the text. The unquoted word in "string type = block" is stored as
  // the string "block", and the first list element is a map with an int while the rest hold one
  // string each.
  pnt expected = pnt::make(tNameSpace);
  const pnt& view = expected.addNameSpace("view", cNameSpace());
  view.addString("type", "block");
  const pnt& scale = view.addNameSpace("Scale", cNameSpace());
  for (const auto& [key, text] : {std::pair{"type", "slider"}, std::pair{"stype", "log"}}) scale.addString(key, text);
  scale.addFloat("min", 0.1f);
  scale.addFloat("max", 40.0f);
  scale.addFloat("value", 3.0f);
  pnt caseMap = pnt::make(tNameSpace);
  caseMap.addInt("case", 0);
  view.addNsa("solid",
              listOfMaps({caseMap, mapWithString("Solid"), mapWithString("Wire"), mapWithString("Point")}).rNsa());
  // treeDifference returns an empty string only when both trees match.
  EXPECT_EQ(treeDifference(r.root, expected), "");
}

// Each program's root as a tree dump, with what went to diag() and stderr.
TEST(DeclParser, Programs) {
  // A syntax error is reported to diag() with exactly this text, and never to stderr.
  const std::string syntaxError = " error = syntax error";
  const struct {
    const char* text;
    // 1 when parse returned normally, including after a syntax error; 0 when an error was raised,
    // including end of file in the middle of the text.
    int status;
    // True only when the outer block closed with no error.
    bool complete;
    // The dump prints keys in sorted order. A nested struct's lines are prefixed with six colons
    // per level. A list's contents get four plus signs per level and start with its size and then
    // each element's index.
    std::string dump, out, err;
  } cases[] = {
      // Statement forms.
      {"{ int a = 1 }", 1, true, "a <tInt> = 1\n", "", ""},
      {"{ int a = 1 } ## anything ( after", 1, true, "a <tInt> = 1\n", "", ""},
      {"{ short s = -2 unsigned n = 3 unsigned int m = 4 unsigned short us = 7 unsigned char uc = 66 "
       "char c = 65 half h = 1.5 float f = 6.5 double d = 0.25 }",
       1, true,
       "c <tChar> = A\nd <tDouble> = 0.25\nf <tFloat> = 6.5\nh <tHalf> = 1.5\nm <tUint> = 4\nn <tUint> = 3\n"
       "s <tShort> = -2\nuc <tUchar> = B\nus <tUshort> = 7\n",
       "", ""},
      {"{ string cap = \"Start Capture\" string type = button }", 1, true,
       "cap <tString> = Start Capture\ntype <tString> = button\n", "", ""},
      {"{ \"File\" }", 1, true, "string <tString> = File\n", "", ""},
      {"{ Solid }", 1, true, "string <tString> = Solid\n", "", ""},
      {"{ string = \"a b\" }", 1, true, "string <tString> = a b\n", "", ""},
      {"{ string = word }", 1, true, "string <tString> = word\n", "", ""},
      {"{ string s = \"multi\nline\" ; }", 1, true, "s <tString> = multi\nline\n", "", ""},
      // Precedence and PI.
      {"{ int a = 2 int b = a*3+1 }", 1, true, "a <tInt> = 2\nb <tInt> = 7\n", "", ""},
      {"{ double x = -2*-3 double y = 2-3-4 double z = 2+3*4 double w = (2+3)*4 double v = 7/2 "
       "double u = ---3 double t = -(2+3) double s = 8/2/2 double r = 1-(-1) }",
       1, true,
       "r <tDouble> = 2\ns <tDouble> = 2\nt <tDouble> = -5\nu <tDouble> = -3\nv <tDouble> = 3.5\nw <tDouble> = 20\n"
       "x <tDouble> = 6\ny <tDouble> = -5\nz <tDouble> = 14\n",
       "", ""},
      {"{ double i = 1/0 double n = -1/0 int j = 1/0 }", 1, true,
       "i <tDouble> = inf\nj <tInt> = 2147483647\nn <tDouble> = -inf\n", "", ""},
      {"{ char c = 200 int d = c half h = 0.5 double e = h }", 1, true,
       "c <tChar> = \xc8\nd <tInt> = -56\ne <tDouble> = 0.5\nh <tHalf> = 0.5\n", "", ""},
      {"{ double e = 1e-5 }", 1, true, "e <tDouble> = -4\n", "", ""},
      // Structures and lookups through the scopes.
      {"{ int o = 5 struct s { int a = o struct t { int b = a+o } } }", 1, true,
       "o <tInt> = 5\ns <tNameSpace> = \n::::::a <tInt> = 5\n::::::t <tNameSpace> = \n::::::::::::b <tInt> = 10\n", "",
       ""},
      {"{ int a[] = {1, 2, 3} struct s[] { {int k = 1} {int k = 2} } }", 1, true,
       "a <tArray> = tInt[1][1][3]\ns <tNameSpaceArray> = \n++++size =2\n++++[0]\n++++k <tInt> = 1\n++++[1]\n"
       "++++k <tInt> = 2\n",
       "", ""},
      {"{ struct s[3] { {int k = 1} } }", 1, true, "s <tNameSpaceArray> = \n++++size =1\n++++[0]\n++++k <tInt> = 1\n",
       " warn !! x!=size\n", ""},
      {"{ struct s[1,2,3] = { {a}, {b} {c} } }", 1, true,
       "s <tNameSpaceArray> = \n++++size =3\n++++[0]\n++++string <tString> = a\n++++[1]\n++++string <tString> = b\n"
       "++++[2]\n++++string <tString> = c\n",
       "", ""},
      {"{ struct s[] { {int k = 1} {int m = k} } }", 1, true,
       "s <tNameSpaceArray> = \n++++size =2\n++++[0]\n++++k <tInt> = 1\n++++[1]\n++++m <tInt> = 1\n", "", ""},
      {"{ struct s[] { { struct t[] { {int a = 1} } int c = a } } }", 0, false, "s <tNameSpaceArray> = \n++++size =0\n",
       "", " error=!!!var not found \n"},  // a closed list's elements are out of sight
      {"{ int k = 7 struct s[] { {int k = 1} } int j = k }", 1, true,
       "j <tInt> = 7\nk <tInt> = 7\ns <tNameSpaceArray> = \n++++size =1\n++++[0]\n++++k <tInt> = 1\n", "", ""},
      {"{ struct s[] { { struct t[] { {int a = 1} {int b = a} } int c = 5 } {int d = c} } }", 1, true,
       "s <tNameSpaceArray> = \n++++size =2\n++++[0]\n++++c <tInt> = 5\n++++t <tNameSpaceArray> = \n"
       "++++++++size =2\n++++++++[0]\n++++++++a <tInt> = 1\n++++++++[1]\n++++++++b <tInt> = 1\n"
       "++++[1]\n++++d <tInt> = 5\n",
       "", ""},
      {"{ float PI = 3 double p = PI }", 1, true, "PI <tFloat> = 3\np <tDouble> = 3.14159\n", "", ""},
      // Raised errors end the parse with the tree read so far.
      {"{ int z = 0 int b = a }", 0, false, "z <tInt> = 0\n", "", " error=!!!var not found \n"},
      {"{ unsigned u = 3 int v = u }", 0, false, "u <tUint> = 3\n", "", " error=!!!Invalid type\n"},
      {"{ string t = x int v = t }", 0, false, "t <tString> = x\n", "", " error=!!!Invalid type\n"},
      {"{ struct s { int a = 1 } int v = s }", 0, false, "s <tNameSpace> = \n::::::a <tInt> = 1\n", "",
       " error=!!!Invalid type\n"},
      {"{ int a = 1 float a = 2 }", 0, false, "a <tInt> = 1\n", "", " error=!!![a] already found\n"},
      {"{ struct a { x } struct a { y } }", 0, false, "a <tNameSpace> = \n::::::string <tString> = x\n", "",
       " error=!!![a] already found\n"},
      {"{ x y }", 0, false, "string <tString> = x\n", "", " error=!!![string] already found\n"},
      {"{ int a = 1 ", 0, false, "", "", " error=!!!End of file\n"},  // 1 might go on: "+ 2"
      {"{ string s = \"never closed }", 0, false, "", "", " error=!!!End of file\n"},
      {"{ int a = 1 int b = 2 // the brace is in a comment }", 0, false, "a <tInt> = 1\n", "",
       " error=!!!End of file\n"},
      {"", 0, false, "", "", " error=!!!End of file\n"},
      // Numeric arrays that cannot be stored are skipped and parsing goes on.
      {"{ int a[] = {1} int a[] = {2, 3} int b = 3 }", 1, true, "a <tArray> = tInt[1][1][1]\nb <tInt> = 3\n",
       "[a] already found", ""},
      {"{ int a = 1 float a[] = {2} }", 1, true, "a <tInt> = 1\n", "[a] already found", ""},
      // Syntax errors stop with the tree read so far.
      {"{ }", 1, false, "", syntaxError, ""},
      {"{ int a = 1 struct s { } }", 1, false, "a <tInt> = 1\ns <tNameSpace> = \n", syntaxError, ""},
      {"int a = 1", 1, false, "", syntaxError, ""},
      {"{ string type = float }", 1, false, "", syntaxError, ""},
      {"{ string type = \"float\" }", 1, true, "type <tString> = float\n", "", ""},
      {"{ int int = 1 }", 1, false, "", syntaxError, ""},
      {"{ int a = }", 1, false, "", syntaxError, ""},
      {"{ int a = (1 }", 1, false, "", syntaxError, ""},
      {"{ int a = 1 + }", 1, false, "", syntaxError, ""},
      {"{ unsigned float f = 1 }", 1, false, "", syntaxError, ""},
      {"{ short int s = 1 }", 1, false, "", syntaxError, ""},
      {"{ a : b }", 1, false, "string <tString> = a\n", syntaxError, ""},
      {"{ string s[] = {1} }", 1, false, "", syntaxError, ""},
      {"{ int a[] = {} }", 1, false, "", syntaxError, ""},
      {"{ int a[] = {1,} }", 1, false, "", syntaxError, ""},
      {"{ int a[1,2,3,4] = {1} }", 1, false, "", syntaxError, ""},
      {"{ int a[1,2,3,] = {1} }", 1, false, "", syntaxError, ""},
      {"{ int a[,] = {1} }", 1, false, "", syntaxError, ""},
      {"{ struct s[] { } }", 1, false, "s <tNameSpaceArray> = \n++++size =0\n", syntaxError, ""},
      {"{ struct s[] { {a}, } }", 1, false, "s <tNameSpaceArray> = \n++++size =0\n", syntaxError, ""},
      {"{ struct s[] { , {a} } }", 1, false, "s <tNameSpaceArray> = \n++++size =0\n", syntaxError, ""},
      {"{ struct s = { a } }", 1, false, "", syntaxError, ""},
  };
  for (const auto& c : cases) {
    // Worked cases: "double e = 1e-5" gives -4, because the lexer reads 1, a minus and 5. "char c
    // = 200" stores the byte 0xc8, which "int d = c" reads as 200 - 256 = -56. Integer 1/0 becomes
    // 2147483647, while the double quotients give inf and -inf.
    const DeclOutcome r = parseDecl(c.text);
    // "{ int a = 1 " ends in "End of file" with status 0 rather than a syntax error, because the
    // parser must see the next token to learn whether the expression goes on.
    EXPECT_EQ(r.status, c.status) << c.text;
    EXPECT_EQ(r.complete, c.complete) << c.text;
    // Scope rules shown by the rows: a list element sees its earlier siblings (m = k gives 1),
    // names declared inside a list are not visible after it closes, and an outer k of 7 is
    // unchanged by a k of 1 inside an element.
    EXPECT_EQ(r.dump(), c.dump) << c.text;
    // An array that cannot be stored is reported here as "[a] already found" and parsing goes on.
    // A redeclared scalar or struct instead raises, and the parse ends.
    EXPECT_EQ(r.out, c.out) << c.text;
    EXPECT_EQ(r.err, c.err) << c.text;
  }
}

// In an expression the name PI means kPi at double precision, even after "float PI = 3". The
// declared variable itself still holds 3. The half value's bit pattern is checked exactly.
TEST(DeclParser, PiIsExact) {
  const DeclOutcome r = parseDecl("{ float PI = 3 double p = PI double q = PI/2 half h = PI }");
  EXPECT_EQ(r.root.child("p").rDouble(), kPi);
  EXPECT_EQ(r.root.child("q").rDouble(), kPi / 2);
  EXPECT_EQ(r.root.child("PI").rFloat(), 3.0f);
  EXPECT_EQ(r.root.child("h").rHalf().bits(), 0x4248);
}

}  // namespace

}  // namespace quorel
