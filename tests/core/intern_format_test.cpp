/*
 * Pins the intern record layout byte for byte with a 47-byte worked example, which must also read
 * back when every number is stored in the other byte order. It then checks round trips of every
 * type and the layout of array and list records. It also covers payload order, entries declared
 * empty, strings cut at their first zero, and that reading replaces a map's content. Lastly it
 * checks saving and loading files, including that a failed save leaves the previous file
 * unchanged.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "quorel/diag.h"
#include "quorel/intern.h"
#include "intern_bytes.h"
#include "intern_fixture.h"
#include "support/temp_dir.h"
#include "support/thrown.h"

namespace quorel {

namespace {

// The record is 16 bytes of head (size 47, tag 11, count 2), then two 10-byte table entries
// (length 2, the name and its zero, type), then the payloads. Those are 4 bytes for 5 and 7 bytes
// for "ab" (length 3 plus the text and zero): 16 + 20 + 4 + 7 = 47.
const unsigned char kExample[47] = {
    0x2f, 0, 0, 0, 0,    0,    0,    0, 0x0b, 0, 0, 0, 0x02, 0, 0, 0,  // size 47, tag, 2 entries
    0x02, 0, 0, 0, 0x6e, 0,    0x05, 0, 0,    0,                       // n, tInt
    0x02, 0, 0, 0, 0x73, 0,    0x0a, 0, 0,    0,                       // s, tString
    0x05, 0, 0, 0,                                                     // 5
    0x03, 0, 0, 0, 0x61, 0x62, 0,                                      // "ab"
};
// These are the same fields with each number's bytes reversed; text bytes keep their order.
const unsigned char kExampleBigEndian[47] = {
    0, 0,    0, 0, 0, 0,    0,    0x2f, 0, 0, 0, 0x0b, 0, 0, 0, 0x02, 0, 0, 0, 0x02, 0x6e, 0,    0, 0,
    0, 0x05, 0, 0, 0, 0x02, 0x73, 0,    0, 0, 0, 0x0a, 0, 0, 0, 0x05, 0, 0, 0, 0x03, 0x61, 0x62, 0,
};

std::string asString(const unsigned char* bytes, std::size_t n) { return {reinterpret_cast<const char*>(bytes), n}; }

void expectSmallTree(const pnt& t) {
  ASSERT_EQ(t.rNs().size(), 2u);
  EXPECT_EQ(t.rNs().findEntry("n")->type, tInt);
  EXPECT_EQ(t.child("n").rInt(), 5);
  EXPECT_EQ(t.rNs().findEntry("s")->type, tString);
  EXPECT_EQ(t.child("s").rString(), "ab");
}

TEST(InternFormat, WorkedExampleIsWrittenByteForByte) {
  const pnt t = smallTree();
  EXPECT_EQ(internBytes(t), asString(kExample, sizeof kExample));
  // serialSize predicts the written length without writing.
  EXPECT_EQ(t.rNs().serialSize(), 47);
}

TEST(InternFormat, WorkedExampleReadsInBothByteOrders) {
  expectSmallTree(readInternBytes(asString(kExample, sizeof kExample)));
  expectSmallTree(readInternBytes(asString(kExampleBigEndian, sizeof kExampleBigEndian)));
}

TEST(InternFormat, EveryTypeRoundTrips) {
  const pnt original = everyTypeTree();
  const std::string bytes = internBytes(original);
  EXPECT_EQ(static_cast<int64_t>(bytes.size()), original.rNs().serialSize());
  const pnt back = readInternBytes(bytes);
  // Writing the tree read back must give the identical bytes.
  EXPECT_EQ(internBytes(back), bytes);

  EXPECT_EQ(back.child("char").rChar(), -5);
  EXPECT_EQ(back.child("ushort").rUshort(), 54321);
  EXPECT_EQ(back.child("uint").rUint(), 4000000000u);
  EXPECT_EQ(back.child("half").rHalf(), half(-1.5f));
  EXPECT_EQ(back.child("double").rDouble(), -1.0 / 3.0);
  EXPECT_TRUE(std::isinf(back.child("inf").rDouble()));
  EXPECT_EQ(back.child("empty").rString(), "");
  EXPECT_EQ(back.child("longest").rString(), std::string(4094, 'w'));
  EXPECT_EQ(back.child("nested").child("deeper").child("depth").rFloat(), 2.0f);
  ASSERT_EQ(back.child("list").rNsa().size(), 2u);
  EXPECT_EQ(back.child("list").item(1).child("index").rInt(), 1);
  EXPECT_TRUE(back.child("no_items").rNsa().empty());
  for (int32_t type = tChar; type <= tDouble; ++type) {
    const cArray& a = back.child(std::string("array_") + typeName(type)).rCa();
    const cArray expected = patternArray(type, 3, 2, 2);
    ASSERT_EQ(a.type, type);
    // The three dimensions are packed into one number, so 3, 2, 2 must give 322.
    EXPECT_EQ(a.nx * 100 + a.ny * 10 + a.nz, 322);
    EXPECT_EQ(std::memcmp(a.data(), expected.data(), static_cast<std::size_t>(a.byteSize())), 0) << typeName(type);
  }
  const cArray& empty = back.child("zero_by_five").rCa();
  EXPECT_EQ(empty.nx, 0);
  EXPECT_EQ(empty.ny, 5);
  // An array with a zero dimension holds no data buffer.
  EXPECT_EQ(empty.data(), nullptr);
}

TEST(InternFormat, EmptyArrayIsTwentyBytesOfHead) {
  const cArray a(tFloat, 0, 5, 1);
  BIOBuffer out;
  a.write(out);
  // The head is five int32 values (tag 12, nx, ny, nz, type), 20 bytes. No element bytes follow
  // because 0 × 5 × 1 is 0.
  EXPECT_EQ(out.bytes(), Bytes().i32(12).i32(0).i32(5).i32(1).i32(tFloat).str());
  EXPECT_EQ(a.serialSize(), 20);
}

// A native record holding a nested record written in the other byte order:
// each record decides its own order by its own tag.
TEST(InternFormat, NestedRecordInOtherByteOrder) {
  // 0x0102 has two different bytes, so a wrong byte order would read back as 0x0201.
  const int16_t shorts[2] = {0x0102, -2};
  Bytes nested(true);
  // The size fields are written as 0, and the read still succeeds. The payloads follow in the
  // order a, d, h: array, double, short.
  nested.mapHead(0, 3).entry("a", tArray).entry("d", tDouble).entry("h", tShort);
  nested.i32(12).i32(2).i32(1).i32(1).i32(tShort).i16(shorts[0]).i16(shorts[1]);
  nested.f64(2.5).i16(-300);
  Bytes outer;
  // The outer record is native. Its payloads are the whole nested record, then 77 for "z".
  outer.mapHead(0, 2).entry("inner", tNameSpace).entry("z", tInt).raw(nested.str()).i32(77);

  const pnt t = readInternBytes(outer.str());
  EXPECT_EQ(t.child("z").rInt(), 77);
  const pnt& inner = t.child("inner");
  EXPECT_EQ(inner.child("d").rDouble(), 2.5);
  EXPECT_EQ(inner.child("h").rShort(), -300);
  const cArray& a = inner.child("a").rCa();
  EXPECT_EQ(a.as<int16_t>()[0], 0x0102);
  EXPECT_EQ(a.as<int16_t>()[1], -2);
}

TEST(InternFormat, DescendingTableStillTakesPayloadsInNameOrder) {
  Bytes b;
  // The table lists "s" before "n", yet the payloads come as 5 and then "ab", taken in name order.
  b.mapHead(47, 2).entry("s", tString).entry("n", tInt).i32(5).text("ab");
  expectSmallTree(readInternBytes(b.str()));
}

TEST(InternFormat, EntryDeclaredEmptyHasNoPayloadAndPrintsError) {
  pnt t(varitype(cNameSpace{}));
  t.rNs().insert("nothing", tEmpty, pnt());
  t.addInt("x", 9);
  std::ostringstream printed;
  DiagRedirect redirect(printed);
  const std::string bytes = internBytes(t);
  // The expected size is 16 for the head, 16 for the "nothing" entry (4 + 8 + 4), 10 for "x" and 4
  // for its payload: 46 in all. No payload is written for the empty entry.
  EXPECT_EQ(bytes, Bytes().mapHead(16 + 16 + 10 + 4, 2).entry("nothing", tEmpty).entry("x", tInt).i32(9).str());
  const pnt back = readInternBytes(bytes);
  // Two "error" lines are printed across the write and the read.
  EXPECT_EQ(printed.str(), "error\nerror\n");
  EXPECT_TRUE(back.rNs().findEntry("nothing")->value.empty());
  EXPECT_EQ(back.child("x").rInt(), 9);
}

TEST(InternFormat, ListRecords) {
  Bytes empty;
  empty.i32(13).i32(0);
  BIOM in(empty.str().data(), static_cast<int>(empty.size()));
  cNameSpaceArray list;
  list.push_back(smallTree());
  // Reading an empty list record into a list that holds one map leaves it empty, so the read
  // replaces the list's content.
  list.read(in);
  EXPECT_TRUE(list.empty());

  cNameSpaceArray two;
  two.push_back(smallTree());
  two.push_back(smallTree());
  BIOBuffer out;
  two.write(out);
  // A list record is its tag and count (8 bytes) followed by each map record in full.
  EXPECT_EQ(two.serialSize(), 8 + 2 * 47);
  EXPECT_EQ(out.bytes(), Bytes().i32(13).i32(2).str() + internBytes(smallTree()) + internBytes(smallTree()));
}

TEST(InternFormat, ReadReplacesTheMapContent) {
  cNameSpace map;
  map.addInt("old", 1);
  const std::string bytes = internBytes(smallTree());
  BIOM in(bytes.data(), static_cast<int>(bytes.size()));
  map.read(in);
  // The old entry is gone after the read, so reading replaces the map rather than merging into it.
  EXPECT_FALSE(map.contains("old"));
  EXPECT_EQ(map.get("s").rString(), "ab");
}

TEST(InternFormat, StringsStopAtTheirFirstZero) {
  pnt withZero(varitype(cNameSpace{}));
  withZero.addString("s", std::string("ab\0cd", 5));
  pnt plain(varitype(cNameSpace{}));
  plain.addString("s", "ab");
  // Writing stops at the first zero, so "ab\0cd" is stored the same as "ab".
  EXPECT_EQ(internBytes(withZero), internBytes(plain));

  const std::string stored = Bytes().i32(4).raw(std::string("xy\0z", 4)).str();
  BIOM in(stored.data(), static_cast<int>(stored.size()));
  // A stored length of 4 covering "xy\0z" still reads back as "xy".
  EXPECT_EQ(readString(in, false), "xy");
}

TEST(InternFiles, SaveAndLoad) {
  TempDir dir;
  const std::string path = dir.file("tree.ns");
  saveIntern(path, everyTypeTree());
  // The saved file holds exactly the bytes that internBytes produces for the same tree.
  EXPECT_EQ(readWholeFile(path), internBytes(everyTypeTree()));
  EXPECT_EQ(internBytes(loadIntern(path)), internBytes(everyTypeTree()));
}

TEST(InternFiles, FailedSaveKeepsPreviousFile) {
  TempDir dir;
  const std::string path = dir.file("tree.ns");
  saveIntern(path, smallTree());
  pnt bad = everyTypeTree();
  bad.child("nested").rNs().insert("wrong", tInt, pnt(varitype(1.0f)));
  // The bad entry makes the write fail while the tree is validated.
  EXPECT_EQ(thrown([&] { saveIntern(path, bad); }), "varitype::getv() type error!");
  EXPECT_EQ(readWholeFile(path), internBytes(smallTree()));
  // The earlier contents are intact and the directory holds no file besides the saved one.
  EXPECT_EQ(dir.entryCount(), 1u);
}

}  // namespace

}  // namespace quorel
