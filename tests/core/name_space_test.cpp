/*
 * Tests of the name map behind pnt: the order entries iterate in, the exact error texts, and that
 * a failed call leaves the map as it was. They also cover adding with and without uniqueness,
 * lookup, deep and shallow copies, copies of lists, and merging. Each test builds fresh maps with
 * newMap and reads the order back through names, so every expected vector is also the iteration
 * order.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/thrown.h"
#include "quorel/tree.h"

namespace quorel {

namespace {

constexpr const char* kTypeError = "varitype::getv() type error!";

// Collects the keys in iteration order, so a test compares order as well as contents.
std::vector<std::string> names(const cNameSpace& map) {
  std::vector<std::string> out;
  for (const auto& [name, entry] : map) out.push_back(name);
  return out;
}

pnt newMap() { return pnt::make(tNameSpace); }

TEST(NameSpaceOrder, UnsignedBytesShorterPrefixFirst) {
  pnt m = newMap();
  // Names go in out of order. The expected list shows bytes compared as unsigned: upper case comes
  // before lower case, a name that is a prefix of another comes first ("a" before "ab" before
  // "b"), and the name starting with a byte above 0x7F sorts last.
  for (const char* n : {"b", "A", "a", "B", "ab", "\xc3\xa9", "Z"}) m.addInt(n, 0);
  EXPECT_EQ(names(m.rNs()), (std::vector<std::string>{"A", "B", "Z", "a", "ab", "b", "\xc3\xa9"}));
}

TEST(NameSpaceErrors, MessagesAreExactAndTheMapIsUnchanged) {
  pnt m = newMap();
  m.addInt("x", 1);
  pnt str = pnt::make(tString);
  pnt none;
  pnt empty = pnt::make(tNameSpace);
  // Clearing the payload of a fresh map gives a handle that is not empty yet holds nothing; the
  // cases below expect the same "MustBe" texts from it as from an empty handle.
  empty.value()->clear();  // a value without payload
  struct Case {
    const char* what;
    std::function<void()> op;
    std::string message;
  } cases[] = {
      {"child absent", [&] { m.child("nope"); }, "[nope] not found"},
      {"get absent", [&] { m.rNs().get("nope"); }, "[nope] not found"},
      {"add present", [&] { m.rNs().add("x", tInt); }, "[x] already found"},
      {"addInt present", [&] { m.addInt("x", 2); }, "[x] already found"},
      {"addString present", [&] { m.addString("x", "s"); }, "[x] already found"},
      {"map addInt unique", [&] { m.rNs().addInt("x", 2, true); }, "[x] already found"},
      {"remove absent", [&] { m.remove("nope", true); }, "[nope] not found"},
      {"ns remove absent", [&] { m.rNs().remove("nope"); }, "[nope] not found"},
      {"child on string", [&] { str.child("x"); }, kTypeError},
      {"has on string", [&] { str.has("x"); }, kTypeError},
      {"child on empty handle", [&] { none.child("x"); }, "MustBe nsa "},
      {"child on no payload", [&] { empty.child("x"); }, "MustBe nsa "},
      {"add on empty handle", [&] { none.addInt("x", 1); }, "MustBe pnt "},
      {"add on no payload", [&] { empty.addFloat("x", 1); }, "MustBe pnt "},
      {"add on string", [&] { str.addInt("x", 1); }, kTypeError},
      {"remove on string", [&] { str.remove("x", false); }, kTypeError},
      {"copyFrom string", [&] { m.copyFrom(str); }, kTypeError},
  };
  // After every case the map must still hold exactly x with value 1, so a throwing call adds,
  // drops and overwrites nothing, even the adders that hit an existing name.
  for (const auto& c : cases) {
    EXPECT_EQ(thrown(c.op), c.message) << c.what;
    EXPECT_EQ(names(m.rNs()), std::vector<std::string>{"x"}) << c.what;
    EXPECT_EQ(m.child("x").rInt(), 1) << c.what;
  }
}

// A long name used to be cut at 255 characters, and with it whatever the
// message said after the name.
TEST(NameSpaceErrors, LongNameIsKeptWhole) {
  pnt m = newMap();
  // Lengths well past 255, up to 16382, are each checked against the full expected text.
  for (const std::size_t length : {300, 4096, 16382}) {
    const std::string name(length, 'n');
    const std::string message = thrown([&] { m.child(name); });
    EXPECT_EQ(message, "[" + name + "] not found") << length;
    // Confirms that the bracket and the start of the name come first, so nothing is trimmed at the
    // front.
    EXPECT_EQ(message.substr(0, 5), "[nnnn");
  }
}

TEST(NameSpaceRemove, WithoutMustExistAnAbsentNameDoesNothing) {
  pnt m = newMap();
  m.addInt("a", 1);
  // "zz" is absent and is ignored; "a" is present and is removed, which leaves the map empty.
  m.remove("zz", false);
  m.remove("a", false);
  EXPECT_TRUE(m.rNs().empty());
}

TEST(NameSpaceAdd, MapLevelAddersWithoutUniqueKeepTheOldEntry) {
  pnt m = newMap();
  // The two-argument call and an explicit false both keep the first entry, even when the later
  // adder would bring an array.
  m.rNs().addInt("n", 1);
  m.rNs().addInt("n", 2, false);
  m.rNs().addArray("n", cArray(tFloat, 2, 2, 2), false);
  EXPECT_EQ(m.child("n").rInt(), 1);
}

TEST(NameSpaceAdd, DeclaredTypesAndDefaults) {
  cNameSpace map;
  // A declared type of 20 still creates the entry, but with an empty value.
  EXPECT_TRUE(map.add("e", tEmpty).value.empty());
  EXPECT_TRUE(map.add("big", 20).value.empty());
  const NsEntry& arr = map.add("a", tArray);
  EXPECT_EQ(arr.type, tArray);
  EXPECT_EQ(arr.value.rCa().type, tEmpty);
  EXPECT_EQ(arr.value.rCa().byteSize(), 0);
  pnt h = newMap();
  EXPECT_EQ(h.rNs().findEntry("x"), nullptr);
  h.addHalf("h", Imath::half(1.5f));
  h.addUchar("u", 200);
  // 4000000000 is above the 32-bit signed maximum, so reading it back intact shows it is stored
  // unsigned.
  h.addUint("ui", 4000000000u);
  h.addDouble("d", 0.25);
  EXPECT_EQ(h.rNs().findEntry("h")->type, tHalf);
  EXPECT_EQ(h.rNs().findEntry("u")->type, tUchar);
  EXPECT_EQ(h.child("ui").rUint(), 4000000000u);
  EXPECT_EQ(h.child("d").rDouble(), 0.25);
}

TEST(NameSpaceFind, SharesTheValueOrLeavesTheOutHandle) {
  pnt m = newMap();
  m.addInt("a", 4);
  pnt out = pnt::make(tString);
  // On a miss the out handle is left as it was, still a string.
  EXPECT_FALSE(m.find("b", out));
  EXPECT_EQ(out.type(), tString);
  EXPECT_TRUE(m.find("a", out));
  // On a hit out shares the stored value, so this write is seen through the map.
  out.rInt() = 5;
  EXPECT_EQ(m.child("a").rInt(), 5);
  EXPECT_TRUE(m.has("a"));
  EXPECT_FALSE(m.has("b"));
}

TEST(NameSpaceCopy, CopyFromIsDeepAddNameSpaceIsShallow) {
  pnt source = newMap();
  pnt& inner = source.addNameSpace("s", cNameSpace());
  inner.addInt("n", 1);
  cNameSpaceArray list;
  list.push_back(newMap());
  list[0].addInt("k", 1);
  source.addNsa("l", list);

  pnt deep = newMap();
  deep.addInt("old", 0);
  // copyFrom replaces the target's entries, so "old" goes. It also copies nested maps and lists,
  // so the writes below stay inside deep.
  deep.copyFrom(source);
  deep.child("s").child("n").rInt() = 99;
  deep.child("l").item(0).child("k").rInt() = 99;
  EXPECT_EQ(source.child("s").child("n").rInt(), 1);
  EXPECT_EQ(source.child("l").item(0).child("k").rInt(), 1);
  EXPECT_FALSE(deep.has("old"));

  pnt shallow = newMap();
  // addNameSpace copies only the top map, and its child handles stay shared with source, so a
  // write through the copy shows up in source.
  shallow.addNameSpace("copy", source.rNs());
  shallow.child("copy").child("s").child("n").rInt() = 7;
  EXPECT_EQ(source.child("s").child("n").rInt(), 7);
}

TEST(NameSpaceCopy, CopyFromASourceInsideTheTarget) {
  pnt target = newMap();
  target.addNameSpace("inner", cNameSpace()).addString("s", "kept");
  target.addInt("gone", 1);
  pnt source = target.child("inner");
  source = pnt();  // the target map is the only owner of the source now
  // With the local handle reset, the inner map is owned only by the target; the copy passes only
  // if its contents survive the target's entries being replaced.
  target.copyFrom(target.child("inner"));
  EXPECT_EQ(target.child("s").rString(), "kept");
  EXPECT_FALSE(target.has("gone"));
}

TEST(NameSpaceArrayCopy, FillMakesIndependentCopiesAndSurvivesAliasing) {
  pnt proto = newMap();
  proto.addInt("v", 1);
  cNameSpaceArray list;
  list.fill(proto.rNs(), 3);
  ASSERT_EQ(list.size(), 3u);
  list[0].child("v").rInt() = 10;
  list[1].child("v").rInt() = 20;
  EXPECT_EQ(list[2].child("v").rInt(), 1);
  EXPECT_EQ(proto.child("v").rInt(), 1);

  // Both new entries are copies of the old second entry, so the first reads 20 even though the
  // source sat inside the list being refilled.
  list.fill(list[1].rNs(), 2);  // the source map lives inside the list
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].child("v").rInt(), 20);

  list.fill(proto.rNs(), 0);
  EXPECT_TRUE(list.empty());
}

TEST(NameSpaceArrayCopy, CopyFromIsDeepAndRejectsNonMaps) {
  cNameSpaceArray a;
  a.push_back(newMap());
  a[0].addInt("v", 1);
  cNameSpaceArray b;
  b.copyFrom(a);
  b[0].child("v").rInt() = 5;
  EXPECT_EQ(a[0].child("v").rInt(), 1);
  // Copying a list onto itself keeps its single entry.
  b.copyFrom(b);
  EXPECT_EQ(b.size(), 1u);
  a.push_back(pnt::make(tInt));
  // A non-map item makes copyFrom throw the type error, and b keeps its earlier contents.
  EXPECT_EQ(thrown([&] { b.copyFrom(a); }), kTypeError);
  EXPECT_EQ(b[0].child("v").rInt(), 5);  // unchanged on failure
}

TEST(NameSpaceMerge, UnionWithNestedMapsAndThisWins) {
  pnt a = newMap();
  a.addInt("a", 1);
  a.addNameSpace("s", cNameSpace()).addInt("x", 1);
  pnt b = newMap();
  b.addInt("b", 2);
  b.addNameSpace("s", cNameSpace()).addInt("y", 2);
  b.addInt("a", 9);
  // Names found only in b are added, a name in both keeps a's value, and nested maps under the
  // same name are merged, giving x and y.
  a.rNs().merge(b.rNs());
  EXPECT_EQ(names(a.rNs()), (std::vector<std::string>{"a", "b", "s"}));
  EXPECT_EQ(a.child("a").rInt(), 1);
  EXPECT_EQ(a.child("b").rInt(), 2);
  EXPECT_EQ(names(a.child("s").rNs()), (std::vector<std::string>{"x", "y"}));
  // nothing stays shared with the other map
  a.child("b").rInt() = 3;
  a.child("s").child("y").rInt() = 3;
  EXPECT_EQ(b.child("b").rInt(), 2);
  EXPECT_EQ(b.child("s").child("y").rInt(), 2);
}

}  // namespace

}  // namespace quorel
