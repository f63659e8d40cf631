/*
 * Tests the three byte streams: BIOM reads from a caller's memory block, BIOBuffer gathers written
 * bytes into a string, and BIOfs reads or writes a named file. Their end-of-data rules differ.
 * BIOM copies whatever is left and stays silent on a short read, raising only once nothing
 * remains, while BIOfs raises "unexpected end of file" on any short read. BIOfs failures are
 * checked by exact text: "read error" or "write error", the path, then a reason. A written file
 * takes its new bytes only at close(); dropping the stream unclosed leaves the old file.
 */
#include "quorel/bio.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "support/temp_dir.h"
#include "support/thrown.h"

namespace quorel {

namespace {

TEST(BIOM, ShortReadIsSilentThenEndOfFile) {
  const char data[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  BIOM in(data, 10);
  char first[4] = {};
  in.read(first, 4);
  EXPECT_EQ(std::string(first, 4), std::string(data, 4));
  char second[8];
  std::memset(second, 'x', sizeof second);
  // Eight bytes are asked for with six left. The six are copied, and the last two bytes of the
  // buffer keep their 'x' fill, which shows nothing was written past the data.
  in.read(second, 8);
  EXPECT_EQ(std::string(second, 6), std::string(data + 4, 6));
  EXPECT_EQ(std::string(second + 6, 2), "xx");
  EXPECT_EQ(in.remaining(), 0);
  // Only a read with nothing left raises, and the failed read does not move the position past 10.
  EXPECT_EQ(thrown([&] { in.read(second, 1); }), "end of file");
  EXPECT_EQ(in.position(), 10);
}

TEST(BIOM, ZeroOrNegativeLengthRaisesAndKeepsPosition) {
  const char data[3] = {1, 2, 3};
  BIOM in(data, 3);
  char buf[1];
  // A length of zero or below fails like reading at the end, even with 3 bytes left, and the
  // position stays at 0.
  EXPECT_EQ(thrown([&] { in.read(buf, 0); }), "end of file");
  EXPECT_EQ(thrown([&] { in.read(buf, -5); }), "end of file");
  EXPECT_EQ(in.position(), 0);
}

TEST(BIOBuffer, CollectsWrites) {
  BIOBuffer out;
  out.write("ab", 2);
  out.write("c", 1);
  out.write("ignored", 0);
  EXPECT_EQ(out.bytes(), "abc");
}

TEST(BIOfs, WrittenBytesReadBack) {
  TempDir dir;
  const std::string path = dir.file("bytes.bin");
  std::string bytes;
  for (int i = 0; i < 1000; ++i) bytes.push_back(static_cast<char>(i * 7));
  {
    BIOfs out(path, true);
    out.write(bytes.data(), 600);
    out.write(bytes.data() + 600, 400);
    // close() comes before reading back, because the bytes reach the path only when the stream is
    // closed (see UnclosedSaveKeepsPreviousFile).
    out.close();
  }
  BIOfs in(path, false);
  // remaining() on a freshly opened file is its full size, here the 600 plus 400 written bytes.
  EXPECT_EQ(in.remaining(), 1000);
  std::string back(1000, '\0');
  in.read(back.data(), 1000);
  EXPECT_EQ(back, bytes);
  EXPECT_EQ(in.remaining(), 0);
  EXPECT_EQ(thrown([&] { in.read(back.data(), 1); }), "read error: " + path + ": unexpected end of file");
}

TEST(BIOfs, ShortReadRaises) {
  TempDir dir;
  writeWholeFile(dir.file("three"), "abc");
  BIOfs in(dir.file("three"), false);
  char buf[8];
  // Asking 4 bytes of a 3-byte file raises instead of returning the 3, unlike BIOM's silent short
  // read.
  EXPECT_EQ(thrown([&] { in.read(buf, 4); }), "read error: " + dir.file("three") + ": unexpected end of file");
}

// The message names the file and the reason.
TEST(BIOfs, UnopenableInputRaises) {
  TempDir dir;
  EXPECT_EQ(thrown([&] { BIOfs in(dir.file("missing"), false); }),
            "read error: " + dir.file("missing") + ": No such file or directory");
  EXPECT_EQ(thrown([&] { BIOfs in(dir.path().string(), false); }),
            "read error: " + dir.path().string() + ": Is a directory");
  // A FIFO without a writer would hold the open for ever: refused at once.
  const std::string fifo = dir.file("fifo");
  // The assertion stops the test if the FIFO cannot be made, since the next check would otherwise
  // test a missing file.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(thrown([&] { BIOfs in(fifo, false); }), "read error: " + fifo + ": not a regular file");
}

// Under a deep folder the reason came after the 255th character and was
// cut away: "read error: /tmp/.../aaaa" said nothing about what went wrong.
TEST(BIOfs, MessagesAboutLongPathsKeepTheirReason) {
  TempDir dir;
  std::filesystem::path deep = dir.path();
  // Six levels of 250-character names give a path of over 1500 characters.
  for (int level = 0; level < 6; ++level) deep /= std::string(250, static_cast<char>('a' + level));
  std::filesystem::create_directories(deep);
  // The "no" folder is never created, so creating out.ns inside it must fail.
  const std::string missing = (deep / "missing.ns").string(), folder = (deep / "no" / "out.ns").string();
  ASSERT_GT(missing.size(), 1500u);
  const struct {
    std::function<void()> open;
    std::string message;
  } cases[] = {
      {[&] { BIOfs in(missing, false); }, "read error: " + missing + ": No such file or directory"},
      {[&] { BIOfs in(deep.string(), false); }, "read error: " + deep.string() + ": Is a directory"},
      {[&] { BIOfs out(folder, true); }, "write error: " + folder + ": No such file or directory"},
  };
  for (const auto& c : cases) EXPECT_EQ(thrown(c.open), c.message);
}

TEST(BIOfs, UnclosedSaveKeepsPreviousFile) {
  TempDir dir;
  const std::string path = dir.file("scan.ns");
  writeWholeFile(path, "previous");
  {
    BIOfs out(path, true);
    out.write("partial", 7);
  }
  // The block ended without close(), so the old contents survive. The folder still holds exactly
  // one entry, with nothing left behind by the partial write.
  EXPECT_EQ(readWholeFile(path), "previous");
  EXPECT_EQ(dir.entryCount(), 1u);
}

TEST(BIOfs, UncreatableOutputAndClosedStreamRaise) {
  TempDir dir;
  EXPECT_EQ(thrown([&] { BIOfs out(dir.file("no/such/dir/x"), true); }),
            "write error: " + dir.file("no/such/dir/x") + ": No such file or directory");
  BIOfs out(dir.file("x"), true);
  out.close();
  // After close(), a write raises with the reason "closed".
  EXPECT_EQ(thrown([&] { out.write("a", 1); }), "write error: " + dir.file("x") + ": closed");
}

}  // namespace

}  // namespace quorel
