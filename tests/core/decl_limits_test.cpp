// Inputs at the parser's limits: deep nesting, long lists, long tokens.

#include <gtest/gtest.h>

#include <string>

#include "decl_test_util.h"

namespace {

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

}  // namespace
