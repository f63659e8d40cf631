/*
 * Checks that the intern reader rejects damaged, oversized or truncated records with a fixed
 * message and leaves its target as it was. Also checks that the writer rejects invalid trees
 * before it writes any byte. Records are built field by field with Bytes and read through
 * readInternBytes or a BIO. UnknownLength hides the total length, so only the records' own size
 * fields can bound a read. Reads of huge claimed arrays are checked to go piece by piece rather
 * than all at once.
 */
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

#include "intern_bytes.h"
#include "intern_fixture.h"
#include "quorel/diag.h"
#include "quorel/intern.h"
#include "support/temp_dir.h"
#include "support/thrown.h"

namespace quorel {

namespace {

// A stream that cannot tell its length, as a socket: bounds then come from
// the records' size fields.
class UnknownLength : public BIO {
 public:
  explicit UnknownLength(const std::string& bytes) : inner_(bytes.data(), static_cast<int>(bytes.size())) {}
  void read(char* buf, int len) override { inner_.read(buf, len); }

 private:
  BIOM inner_;
};

// Returns the message text of whatever the read of these bytes raised.
std::string readMessage(const std::string& bytes) {
  return thrown([&] { readInternBytes(bytes); });
}

// levels namespace records, each but the innermost holding the next as "m".
std::string nestedMaps(int levels) {
  // The innermost level is an empty map: 8 size bytes, 4 tag bytes and 4 count bytes make 16.
  std::string record = Bytes().mapHead(16, 0).str();
  for (int i = 1; i < levels; ++i) {
    // Each outer level adds its 16-byte head and one table entry for "m". That entry is 4 bytes of
    // length, "m" with its zero, and 4 bytes of type, 10 bytes in all, so the size is 26 plus the
    // inner record. For example, two levels give 26 + 16 = 42.
    record = Bytes().mapHead(26 + record.size(), 1).entry("m", tNameSpace).str() + record;
  }
  return record;
}

// A record with one entry "e" declared `type` whose payload is `payload`.
std::string oneEntry(int32_t type, const std::string& payload) {
  // The size field is 16 for the head plus 10 for the entry "e", plus the payload length.
  return Bytes().mapHead(26 + payload.size(), 1).entry("e", type).raw(payload).str();
}

TEST(InternDamage, DamagedRecordsRaise) {
  // kMax is the largest int32. It is used for counts and dimensions whose product would overflow.
  const int32_t kMax = 0x7fffffff;
  // Name and string lengths count the trailing zero. So a length of 0 is too short, and 4096 (4095
  // characters) is one more than the longest the fixture writes. "last payload cut" declares a
  // double but supplies only 4 bytes. A wrong tag on a list raises lowercase "read error", unlike
  // the other tag mismatches.
  const struct {
    const char* what;
    std::string bytes;
    const char* message;
  } cases[] = {
      {"array tag for a map", Bytes().u64(16).i32(12).i32(0).str(), "Read Error"},
      {"garbage tag", Bytes().u64(16).i32(0x12345678).i32(0).str(), "Read Error"},
      {"map tag for a list", oneEntry(tNameSpaceArray, Bytes().i32(11).i32(0).str()), "read error"},
      {"map tag for an array", oneEntry(tArray, Bytes().i32(11).i32(1).i32(1).i32(1).i32(tInt).i32(0).str()),
       "Read Error"},
      {"name length 0", Bytes().mapHead(30, 1).i32(0).i32(5).i32(5).i32(1).i32(2).str(), "Read Error"},
      {"name length 5000", Bytes().mapHead(30, 1).i32(5000).raw(std::string(5000, 'a')).i32(5).i32(1).str(),
       "Read Error"},
      {"name length -1", Bytes().mapHead(30, 1).i32(-1).i32(5).i32(1).i32(1).str(), "Read Error"},
      {"string length 0", oneEntry(tString, Bytes().i32(0).i32(0).str()), "Read Error"},
      {"string length 4096", oneEntry(tString, Bytes().i32(4096).raw(std::string(4096, 'a')).str()), "Read Error"},
      {"negative entry count", Bytes().mapHead(16, -1).str(), "Read Error"},
      {"absurd entry count", Bytes().mapHead(16, kMax).entry("a", tInt).i32(1).str(), "Read Error"},
      {"more entries than bytes", Bytes().mapHead(40, 3).entry("a", tInt).entry("b", tInt).i32(1).str(), "Read Error"},
      {"negative list count", oneEntry(tNameSpaceArray, Bytes().i32(13).i32(-2).str()), "Read Error"},
      {"absurd list count", oneEntry(tNameSpaceArray, Bytes().i32(13).i32(kMax).str()), "Read Error"},
      {"huge dimensions", oneEntry(tArray, Bytes().i32(12).i32(65536).i32(65536).i32(65536).i32(tFloat).str()),
       "Read Error"},
      {"overflowing dimensions", oneEntry(tArray, Bytes().i32(12).i32(kMax).i32(kMax).i32(kMax).i32(tDouble).str()),
       "Read Error"},
      {"overflowing count of empty elements",
       oneEntry(tArray, Bytes().i32(12).i32(kMax).i32(kMax).i32(kMax).i32(tEmpty).str()), "Read Error"},
      {"negative dimension", oneEntry(tArray, Bytes().i32(12).i32(-1).i32(2).i32(1).i32(tChar).str()), "Read Error"},
      {"element type 10", oneEntry(tArray, Bytes().i32(12).i32(1).i32(1).i32(1).i32(10).str()), "Read Error"},
      {"element type -1", oneEntry(tArray, Bytes().i32(12).i32(1).i32(1).i32(1).i32(-1).str()), "Read Error"},
      {"array longer than file", oneEntry(tArray, Bytes().i32(12).i32(4).i32(4).i32(1).i32(tFloat).i32(0).str()),
       "Read Error"},
      {"repeated name", Bytes().mapHead(36, 2).entry("n", tInt).entry("n", tInt).i32(1).i32(2).str(),
       "[n] already found"},
      {"too deep", nestedMaps(kMaxInternDepth + 2), "Read Error"},
      {"last payload cut", Bytes().mapHead(30, 1).entry("a", tDouble).i32(0).str(), "end of file"},
      {"empty input", "", "end of file"},
  };
  for (const auto& c : cases) EXPECT_EQ(readMessage(c.bytes), c.message) << c.what;
}

// kMaxInternDepth + 1 levels is the deepest nesting accepted; the damage table shows one level
// more fails.
TEST(InternDamage, DeepestAllowedNestingReads) {
  const pnt t = readInternBytes(nestedMaps(kMaxInternDepth + 1));
  EXPECT_TRUE(t.has("m"));
}

// What a record cut short raises: the stream ends inside a field ("end of
// file"), or a count or size field claims more than is left ("Read Error").
bool isTruncationMessage(const std::string& message) { return message == "end of file" || message == "Read Error"; }

TEST(InternDamage, TruncationAtEveryOffsetRaises) {
  pnt tree = everyTypeTree();
  // The two 4094-byte texts only make the file long; every other field stays.
  tree.remove("longest");
  tree.remove(std::string(4094, 'n'));
  const std::string good = internBytes(tree);
  // Every prefix length from 0 up to one byte short of the whole record is tried.
  for (std::size_t cut = 0; cut < good.size(); ++cut) {
    // The map holds "kept" before the read, so a failed read can be seen to have left it
    // unchanged. ASSERT stops at the first bad cut rather than repeating the failure for every
    // later offset.
    cNameSpace target;
    target.addInt("kept", 1);
    BIOM in(good.data(), static_cast<int>(cut));
    const std::string message = thrown([&] { target.read(in); });
    ASSERT_TRUE(isTruncationMessage(message)) << message << ", cut at " << cut;
    ASSERT_TRUE(target.contains("kept")) << "a failed read must leave the map as it was, cut at " << cut;
  }
}

TEST(InternDamage, TruncatedFilesRaise) {
  TempDir dir;
  const std::string good = internBytes(everyTypeTree());
  const std::string path = dir.file("cut.ns");
  // Cuts are taken every 97 bytes starting at 0, so an empty file is included.
  for (std::size_t cut = 0; cut < good.size(); cut += 97) {
    writeWholeFile(path, good.substr(0, cut));
    const std::string message = thrown([&] { loadIntern(path); });
    EXPECT_TRUE(isTruncationMessage(message)) << message << ", cut at " << cut;
  }
}

TEST(InternDamage, UnknownLengthStreamIsBoundedBySizeField) {
  // The array claims 8 GB inside a record that says it is 60 bytes long.
  const std::string lying = oneEntry(tArray, Bytes().i32(12).i32(1024).i32(1024).i32(1024).i32(tDouble).str());
  UnknownLength in(lying);
  pnt t;
  EXPECT_EQ(thrown([&] { t.read(in); }), "Read Error");
  EXPECT_TRUE(t.empty());

  // A whole valid tree still reads from a stream of unknown length and writes back byte for byte.
  const std::string good = internBytes(everyTypeTree());
  UnknownLength whole(good);
  t.read(whole);
  EXPECT_EQ(internBytes(t), good);
}

// A short record from a pipe or socket that claims a huge array: the
// reader asks for the data piece by piece (the first piece 1 MiB), so the
// record fails on its missing bytes instead of allocating what it claims.
TEST(InternDamage, UnknownLengthStreamGrowsArraysAsBytesArrive) {
  // Records the largest single read request the reader makes.
  class Recording : public UnknownLength {
   public:
    using UnknownLength::UnknownLength;
    void read(char* buf, int len) override {
      largest = std::max(largest, len);
      UnknownLength::read(buf, len);
    }
    int largest = 0;
  };
  const struct {
    const char* what;
    int32_t nx, ny, nz, type;
  } claims[] = {
      {"4 GiB", 1024, 1024, 1024, tInt},
      {"64 GiB", 2048, 2048, 2048, tDouble},
  };
  for (const auto& c : claims) {
    const std::string head = Bytes().i32(12).i32(c.nx).i32(c.ny).i32(c.nz).i32(c.type).str();
    // The product is taken in int64 to avoid overflow: 1024³ × 4 bytes is 4 GiB, and 2048³ × 8
    // bytes is 64 GiB.
    const int64_t claimed = int64_t{c.nx} * c.ny * c.nz * elementSize(c.type);
    // The record's size field agrees with the claim; only 100 data bytes follow.
    const std::string record =
        Bytes().mapHead(26 + head.size() + claimed, 1).entry("e", tArray).raw(head).raw(std::string(100, 'd')).str();
    Recording in(record);
    pnt t;
    EXPECT_EQ(thrown([&] { t.read(in); }), "end of file") << c.what;
    // No single request exceeds 1 MiB, so the claimed size was never requested in one read.
    EXPECT_EQ(in.largest, 1 << 20) << c.what;
    EXPECT_TRUE(t.empty()) << c.what;
  }
  // Data of several pieces arrives whole.
  pnt tree = pnt::make(tNameSpace);
  // A 1000 × 1000 int32 array holds 4,000,000 bytes, several 1 MiB pieces, so joining the pieces
  // is exercised.
  cArray big(tInt, 1000, 1000, 1);
  for (int32_t i = 0; i < 1000000; ++i) big.as<int32_t>()[i] = i * 7;
  tree.addArray("big", big);
  const std::string bytes = internBytes(tree);
  UnknownLength whole(bytes);
  pnt back;
  back.read(whole);
  EXPECT_EQ(internBytes(back), bytes);
}

TEST(InternWrite, InvalidTreesRaiseBeforeTheFirstByte) {
  const struct {
    const char* what;
    std::function<void(pnt&)> damage;
    const char* message;
  } cases[] = {
      {"declared int holds float", [](pnt& t) { t.child("nested").rNs().insert("x", tInt, pnt(varitype(1.0f))); },
       "varitype::getv() type error!"},
      {"declared string has no value", [](pnt& t) { t.rNs().insert("zz", tString, pnt()); },
       "varitype::getv() type error!"},
      {"list element not a map", [](pnt& t) { t.child("list").rNsa().push_back(pnt(varitype(int32_t{1}))); },
       "varitype::getv() type error!"},
      {"empty list element", [](pnt& t) { t.child("list").rNsa().push_back(pnt()); }, "varitype::getv() type error!"},
      {"name of 4095 bytes", [](pnt& t) { t.addInt(std::string(4095, 'x'), 1); },
       "Write Error: name or string too long"},
      {"string of 4095 bytes", [](pnt& t) { t.child("list").item(0).addString("s", std::string(4095, 'x')); },
       "Write Error: name or string too long"},
      {"array with a negative dimension", [](pnt& t) { t.child("array_tFloat").rCa().nx = -1; },
       "Write Error: bad array"},
  };
  // Each damage is applied to a fresh copy of everyTypeTree. The output buffer must still be empty
  // afterwards, which shows the checks run before any byte is written. The 4095-byte name and
  // string fail where the fixture's 4094-byte ones pass.
  for (const auto& c : cases) {
    pnt t = everyTypeTree();
    c.damage(t);
    BIOBuffer out;
    EXPECT_EQ(thrown([&] { t.write(out); }), c.message) << c.what;
    EXPECT_TRUE(out.bytes().empty()) << c.what;
  }
}

TEST(InternWrite, RootMustHoldAMap) {
  BIOBuffer out;
  // An empty root, or a root holding an empty varitype, raises "MustBe pnt ". A root holding an
  // int raises the type error from getv instead.
  EXPECT_EQ(thrown([&] { pnt().write(out); }), "MustBe pnt ");
  EXPECT_EQ(thrown([&] { pnt(varitype()).write(out); }), "MustBe pnt ");
  EXPECT_EQ(thrown([&] { pnt(varitype(int32_t{3})).write(out); }), "varitype::getv() type error!");
  EXPECT_TRUE(out.bytes().empty());
}

TEST(InternWrite, TooDeepTreeRaises) {
  // Builds the same nesting as nestedMaps, each map holding the next as "m", so the written bytes
  // can be compared directly.
  auto chain = [](int levels) {
    pnt inner(varitype(cNameSpace{}));
    for (int i = 1; i < levels; ++i) {
      pnt outer(varitype(cNameSpace{}));
      outer.rNs().insert("m", tNameSpace, inner);
      inner = outer;
    }
    return inner;
  };
  EXPECT_EQ(internBytes(chain(kMaxInternDepth + 1)), nestedMaps(kMaxInternDepth + 1));
  BIOBuffer out;
  // One level past the limit raises before any byte is written.
  EXPECT_EQ(thrown([&] { chain(kMaxInternDepth + 2).write(out); }), "Write Error: tree too deep");
  EXPECT_TRUE(out.bytes().empty());
}

}  // namespace

}  // namespace quorel
