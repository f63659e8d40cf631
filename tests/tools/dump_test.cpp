/*
 * Runs quorel-tool dump on files in the intern format and checks its exact output. Each record is
 * listed under a "== record N (B bytes)" heading, with one line per key and nested namespaces
 * indented. Damaged input, a missing file, a non-seekable input and a missing argument are each
 * checked by exit status and one exact line on standard error. Status 1 means a missing file or a
 * pipe, and status 2 means the FILE argument is absent.
 */
#include <gtest/gtest.h>

#include <string>

#include "quorel/intern.h"
#include "support/temp_dir.h"
#include "tests/core/intern_bytes.h"
#include "tests/core/intern_fixture.h"
#include "tests/tools/run_tool.h"

namespace quorel {

namespace {

// Adds a nested namespace and a 640 x 480 tUshort array to smallTree, so the dump must show
// indentation and an array summary; returns the interned bytes.
std::string savedTree() {
  pnt t = smallTree();
  pnt inner(varitype(cNameSpace{}));
  inner.addFloat("f", 0.5f);
  t.addNameSpace("inner", inner.rNs());
  t.addArray("data", cArray(tUshort, 640, 480, 1));
  return internBytes(t);
}

TEST(DumpTool, PrintsASavedTree) {
  TempDir dir;
  writeWholeFile(dir.file("tree.ns"), savedTree());
  const ToolRun run = runTool(dir, "dump " + dir.file("tree.ns"));
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  // The byte count comes from a second savedTree() call, so interning the same tree must give the
  // same bytes each time. The listing is in key order: data comes before inner, although inner was
  // added last but one.
  EXPECT_EQ(run.out, "== record 0 (" + std::to_string(savedTree().size()) +
                         " bytes)\n"
                         "data <tArray> = tUshort[1][480][640]\n"
                         "inner <tNameSpace> = \n"
                         "::::::f <tFloat> = 0.5\n"
                         "n <tInt> = 5\n"
                         "s <tString> = ab\n");
}

TEST(DumpTool, PrintsEveryRecordOfAStream) {
  TempDir dir;
  std::string stream;
  // Three one-key records are joined with no separator; the expected headings put each at 34
  // bytes.
  for (int i = 0; i < 3; ++i) {
    pnt frame(varitype(cNameSpace{}));
    frame.addInt("frame", i);
    stream += internBytes(frame);
  }
  writeWholeFile(dir.file("frames.ns"), stream);
  const ToolRun run = runTool(dir, "dump " + dir.file("frames.ns"));
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "== record 0 (34 bytes)\nframe <tInt> = 0\n"
            "== record 1 (34 bytes)\nframe <tInt> = 1\n"
            "== record 2 (34 bytes)\nframe <tInt> = 2\n");
}

TEST(DumpTool, RejectsDamagedFiles) {
  TempDir dir;
  const std::string good = savedTree();
  const struct {
    const char* what;
    std::string bytes;
    const char* message;
  } cases[] = {
      {"empty", "", "end of file"},
      {"cut inside the array", good.substr(0, good.size() / 2), "Read Error"},
      {"last byte missing", good.substr(0, good.size() - 1), "end of file"},
      {"bad tag", Bytes().u64(16).i32(12).i32(0).str(), "Read Error"},
      {"huge array", Bytes().mapHead(46, 1).entry("e", tArray).i32(12).i32(1 << 20).i32(1 << 20).i32(1).i32(9).str(),
       "Read Error"},
      {"second record damaged", good + good.substr(0, 20), "Read Error"},
  };
  // Each damaged file must give exactly one error line. Dropping only the last byte reports end of
  // file, while a cut halfway reports Read Error. A good first record followed by 20 bytes of a
  // second still fails the whole run.
  for (const auto& c : cases) {
    writeWholeFile(dir.file("bad.ns"), c.bytes);
    const ToolRun run = runTool(dir, "dump " + dir.file("bad.ns"));
    EXPECT_NE(run.status, 0) << c.what;
    EXPECT_EQ(run.err, std::string("quorel-tool dump: ") + c.message + "\n") << c.what;
  }
}

TEST(DumpTool, MissingFileAndUsageErrors) {
  TempDir dir;
  ToolRun run = runTool(dir, "dump " + dir.file("missing.ns"));
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "quorel-tool dump: read error: " + dir.file("missing.ns") + ": No such file or directory\n");
  // A pipe or device is refused at once: the file is read twice.
  run = runTool(dir, "dump /dev/stdin", "echo '{ int a = 1 }' | ");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "quorel-tool dump: /dev/stdin: not a regular file (a seekable file is needed)\n");
  run = runTool(dir, "dump /dev/zero");
  EXPECT_EQ(run.err, "quorel-tool dump: /dev/zero: not a regular file (a seekable file is needed)\n");
  run = runTool(dir, "dump");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "quorel-tool dump: FILE is required; usage: quorel-tool dump FILE\n");
}

}  // namespace

}  // namespace quorel
