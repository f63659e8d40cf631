// quorel-tool on declaration-language files: compile and dump.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "quorel/decl_parser.h"
#include "quorel/intern.h"
#include "support/temp_dir.h"
#include "tests/core/tree_equal.h"
#include "tests/tools/run_tool.h"

namespace quorel {

namespace {

// Read once at static initialization from the test data directory.
const std::string kBuiltinText = readWholeFile(QUOREL_TEST_DATA "/config/builtin.txt");

TEST(CompileTool, WritesTheTreeAsAnInternFile) {
  TempDir dir;
  writeWholeFile(dir.file("config.txt"), kBuiltinText);
  const ToolRun run = runTool(dir, "compile " + dir.file("config.txt") + " " + dir.file("config.ns"));
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const std::string bytes = readWholeFile(dir.file("config.ns"));
  // These byte-exact checks pin the compiled encoding, so any change to the intern writer or to
  // builtin.txt changes them.
  ASSERT_EQ(bytes.size(), 2139u);  // the built-in configuration's size
  EXPECT_EQ(bytes.substr(0, 16), std::string("\x5b\x08\0\0\0\0\0\0\x0b\0\0\0\x05\0\0\0", 16));
  // An empty difference means that loading the compiled file gives the same tree as parsing the
  // text directly.
  EXPECT_EQ(treeDifference(loadIntern(dir.file("config.ns")), readDeclFile(dir.file("config.txt"))), "");
}

TEST(CompileTool, AFailedCompileKeepsTheOldOutput) {
  // out is the expected stdout, where some parse errors also print a line. err is the expected
  // stderr text following the input path.
  const struct {
    const char* what;
    std::string text;  // empty: no input file
    std::string out, err;
  } cases[] = {
      {"syntax error", "{ int a = 1\n int b = }", " error = syntax error", ": error at line 2: syntax error\n"},
      {"raised error", "{ int a = b }", "", ": error at line 1: var not found \n"},
      {"no closing brace", "{ int a = 1 int b = 2 ", "", ": error at line 1: End of file\n"},
      {"missing input", "", "", ": cannot be read: No such file or directory\n"},
      {"NUL bytes", std::string("{ int a = 1 \0 }", 15), "",
       ": error at line 1: a NUL byte at line 1: not a text file\n"},
      {"array not stored", "{ int a = 1\n int k[-2] = {1} }", "[k] negative array size",
       ": line 2: array statement skipped: [k] negative array size\n"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const std::string in = dir.file("in.txt"), out = dir.file("out.ns");
    if (!c.text.empty()) writeWholeFile(in, c.text);
    writeWholeFile(out, "previous content");
    // Counted after out.ns is seeded, so the expected growth of 2 covers only runTool's stdout.txt
    // and stderr.txt.
    const std::size_t entries = dir.entryCount();
    const ToolRun run = runTool(dir, "compile " + in + " " + out);
    EXPECT_EQ(run.status, 1) << c.what;
    EXPECT_EQ(run.out, c.out) << c.what;
    EXPECT_NE(run.err.find("quorel-tool compile: " + in + c.err), std::string::npos) << c.what << ": " << run.err;
    EXPECT_EQ(readWholeFile(out), "previous content") << c.what;
    EXPECT_EQ(dir.entryCount(), entries + 2) << c.what;  // stdout.txt and stderr.txt, no temporary file
  }
}

// Input that is no regular text file ends at once with a message naming it,
// and no output file appears.
TEST(CompileTool, DevicesAndDirectoriesEndAtOnce) {
  TempDir dir;
  const struct {
    std::string in, err;
  } cases[] = {
      {"/dev/zero", "/dev/zero: error at line 1: a NUL byte at line 1: not a text file\n"},
      {dir.path().string(), dir.path().string() + ": is a directory\n"},
  };
  for (const auto& c : cases) {
    const ToolRun run = runTool(dir, "compile " + c.in + " " + dir.file("x.ns"));
    EXPECT_EQ(run.status, 1) << c.in;
    EXPECT_TRUE(run.err.ends_with("quorel-tool compile: " + c.err)) << run.err;
    EXPECT_FALSE(std::filesystem::exists(dir.file("x.ns"))) << c.in;
  }
}

// A configuration piped in reads like a file.
TEST(CompileTool, ReadsAPipe) {
  TempDir dir;
  // The echo is piped into the tool, which reads /dev/stdin as its input path.
  const ToolRun run = runTool(dir, "compile /dev/stdin " + dir.file("x.ns"), "echo '{ int a = 7 }' | ");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(loadIntern(dir.file("x.ns")).child("a").rInt(), 7);
}

TEST(CompileTool, Usage) {
  TempDir dir;
  const ToolRun run = runTool(dir, "compile only-one-argument");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "quorel-tool compile: OUT is required; usage: quorel-tool compile IN OUT\n");
}

TEST(DumpTool, PrintsADeclarationFile) {
  TempDir dir;
  // The expected dump lists the members as k, n, s, not in source order, and prints the nested
  // member after a run of colons.
  writeWholeFile(dir.file("small.txt"), "{ int n = 5 struct s { string t = \"a b\" } float k[2,] = {1, 2, 3, 4} }");
  ToolRun run = runTool(dir, "dump " + dir.file("small.txt"));
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "k <tArray> = tFloat[1][2][2]\nn <tInt> = 5\ns <tNameSpace> = \n::::::t <tString> = a b\n");

  // An input shorter than an intern size field is still read and dumped as declaration text.
  writeWholeFile(dir.file("short.txt"), "{a}");  // shorter than an intern size field
  run = runTool(dir, "dump " + dir.file("short.txt"));
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "string <tString> = a\n");

  writeWholeFile(dir.file("bad.txt"), "{ int n = 5 \n\n string = }");
  run = runTool(dir, "dump " + dir.file("bad.txt"));
  EXPECT_EQ(run.status, 1);
  // The parser's error text goes to stdout without a newline, and the located message goes to
  // stderr.
  EXPECT_EQ(run.out, " error = syntax error");
  EXPECT_EQ(run.err, "quorel-tool dump: " + dir.file("bad.txt") + ": error at line 3: syntax error\n");
}

}  // namespace

}  // namespace quorel
