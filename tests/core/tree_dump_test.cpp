/*
 * Golden tests of the text that dump writes to the diagnostic stream, captured by redirecting that
 * stream into a string, plus one test of ScopeTimer's report. They fix the entry order, the prefix
 * shown for nested maps and lists, the format of each scalar type, and what happens when a
 * declared type and the stored value disagree.
 */
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>

#include "quorel/diag.h"
#include "quorel/scope_timer.h"
#include "quorel/tree.h"
#include "support/thrown.h"

namespace quorel {

namespace {

std::string dumped(const pnt& tree, std::string_view prefix) {
  std::ostringstream out;
  DiagRedirect redirect(out);
  tree.dump(prefix);
  return out.str();
}

TEST(TreeDump, GoldenDumpOfEveryTypeWithNestedMapsAndLists) {
  pnt root = pnt::make(tNameSpace);
  root.rNs().add("c", tChar).value.rChar() = 65;
  root.rNs().add("s", tShort).value.rShort() = -3;
  root.rNs().add("us", tUshort).value.rUshort() = 65535;
  root.addInt("i", -12);
  root.addUint("u", 4000000000u);
  root.addHalf("h", Imath::half(0.5f));
  root.addFloat("f", 6.5f);
  root.addFloat("g", 1e6f);
  root.addDouble("d", 2.1);
  root.addDouble("e", 500000.0);
  root.addString("str", "Start Capture");
  root.addArray("arr", cArray(tUshort, 4, 3, 2));
  root.rNs().add("empty", tEmpty);
  pnt& inner = root.addNameSpace("inner", cNameSpace());
  cNameSpaceArray list;
  list.push_back(pnt::make(tNameSpace));
  list[0].addString("string", "File");
  list.push_back(pnt::make(tNameSpace));
  inner.addNsa("menu", list);
  inner.addNsa("none", cNameSpaceArray());

  // Entries come out sorted by name. Chars print as characters, so 65 shows as A; floats and
  // doubles use the default stream format, so 1e6 shows as 1e+06 while 500000.0 shows plainly. An
  // array shows its element type and sizes from nz down to nx. Entries of a nested map and items
  // of a list carry a longer prefix, and the empty second item prints only its marker.
  const std::string expected =
      "config::arr <tArray> = tUshort[2][3][4]\n"
      "config::c <tChar> = A\n"
      "config::d <tDouble> = 2.1\n"
      "config::e <tDouble> = 500000\n"
      "config::empty <tEmpty> = \n"
      "config::f <tFloat> = 6.5\n"
      "config::g <tFloat> = 1e+06\n"
      "config::h <tHalf> = 0.5\n"
      "config::i <tInt> = -12\n"
      "config::inner <tNameSpace> = \n"
      "config::::::::menu <tNameSpaceArray> = \n"
      "config::::::::++++size =2\n"
      "config::::::::++++[0]\n"
      "config::::::::++++string <tString> = File\n"
      "config::::::::++++[1]\n"
      "config::::::::none <tNameSpaceArray> = \n"
      "config::::::::++++size =0\n"
      "config::s <tShort> = -3\n"
      "config::str <tString> = Start Capture\n"
      "config::u <tUint> = 4000000000\n"
      "config::us <tUshort> = 65535\n";
  EXPECT_EQ(dumped(root, "config::"), expected);
}

TEST(TreeDump, SmallCases) {
  pnt m = pnt::make(tNameSpace);
  EXPECT_EQ(dumped(m, "config::"), "");
  m.addInt("n", 5);
  EXPECT_EQ(dumped(m, "config::"), "config::n <tInt> = 5\n");
  pnt u = pnt::make(tNameSpace);
  u.addUchar("nl", 10);
  // Uchar 10 prints as a raw newline, followed by the line end.
  EXPECT_EQ(dumped(u, ""), "nl <tUchar> = \n\n");
  EXPECT_EQ(dumped(pnt::make(tNameSpaceArray), "p"), "psize =0\n");
  // A scalar handle dumps nothing at all.
  EXPECT_EQ(dumped(pnt::make(tInt), "p"), "");
}

TEST(TreeDump, DeclaredMapHoldingAnotherTypeRaises) {
  pnt m = pnt::make(tNameSpace);
  // The entry is declared a map but holds an int, so dump throws the type error.
  m.rNs().insert("x", tNameSpace, pnt::make(tInt));
  std::ostringstream out;
  DiagRedirect redirect(out);
  EXPECT_EQ(thrown([&] { m.dump(""); }), "varitype::getv() type error!");
}

TEST(ScopeTimer, PrintsLabelAndMillisecondsEvenOnException) {
  std::ostringstream out;
  {
    DiagRedirect redirect(out);
    try {
      // The 300-character label is cut to 255 in the report, which is still printed when the throw
      // destroys the timer.
      ScopeTimer t(std::string(300, 'x'));
      throw "leave";
    } catch (const char*) {
    }
  }
  const std::string text = out.str();
  EXPECT_TRUE(std::regex_match(text, std::regex("x{255} time [0-9]+ ms\n"))) << text;
}

}  // namespace

}  // namespace quorel
