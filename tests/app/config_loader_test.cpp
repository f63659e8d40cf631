/*
 * Checks how the configuration file is read into a tree. It covers which tree comes back for
 * missing, malformed, partial and well-formed files. It also covers the one-line report written to
 * the given error stream and what the declaration reader writes to standard error. Diagnostics and
 * the reader's standard error are captured during each read so they can be compared exactly. A
 * file whose "menu" list was read keeps everything read before an error; a file without one falls
 * back to the built-in tree.
 */
#include "app/config_loader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/app_settings.h"
#include "app/builtin_config.h"
#include "app/program.h"
#include "quorel/diag.h"
#include "quorel/settings.h"
#include "support/temp_dir.h"
#include "tests/core/decl_test_util.h"
#include "tests/core/tree_equal.h"

namespace quorel {

namespace {

// Writes the text to config.txt in its own temporary folder, which goes away with the object;
// binary mode keeps the bytes unchanged.
class ConfigFile {
 public:
  explicit ConfigFile(const std::string& text) : path_(dir_.file("config.txt")) {
    std::ofstream(path_, std::ios::binary) << text;
  }
  std::string path() const { return path_; }

 private:
  TempDir dir_;
  std::string path_;
};

// The tree the menu-only text should give: a "menu" array of two namespaces. The first has only
// the string "File"; the second has the event "quit" and the string "Quit".
pnt menuOnlyTree() {
  pnt tree = pnt::make(tNameSpace);
  cNameSpaceArray& menu = tree.addNsa("menu", cNameSpaceArray()).rNsa();
  pnt file = pnt::make(tNameSpace);
  file.addString("string", "File");
  menu.push_back(file);
  pnt quit = pnt::make(tNameSpace);
  quit.addString("event", "quit");
  quit.addString("string", "Quit");
  menu.push_back(quit);
  return tree;
}

// Reads the built-in configuration's text from the test data folder, byte for byte.
std::string builtinText() {
  std::ifstream in(QUOREL_TEST_DATA "/config/builtin.txt", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(Configuration, WhichTreeEachFileGives) {
  const std::string menuOnly = "{ struct menu[] { {\"File\"} {string = \"Quit\" string event = quit} } }";
  const std::string fallback = "; using the built-in configuration\n";
  const std::string partial = "; using what was read before it\n";
  const struct {
    const char* what;
    const char* text;  // null: no file
    std::string report;
    bool builtin;
  } cases[] = {
      {"missing file", nullptr, "", true},
      {"no menu", "{ struct view { string type = block } }", "has no \"menu\" list" + fallback, true},
      {"menu of another type", "{ string menu = File }", "has no \"menu\" list" + fallback, true},
      {"menu only", menuOnly.c_str(), "", false},
      {"syntax error after the menu",
       "{ struct menu[] { {\"File\"} {string = \"Quit\" string event = quit} }\n"
       "int a = }",
       "has an error at line 2" + partial, false},
      {"raised error after the menu",
       "{ struct menu[] { {\"File\"} {string = \"Quit\" string event = quit} }\n\n"
       "int a = b }",
       "has an error at line 3" + partial, false},
      {"no closing brace", "{ struct menu[] { {\"File\"} {string = \"Quit\" string event = quit} }\n",
       "has an error at line 2" + partial, false},
      {"error before the menu", "{ int a = }\nstruct menu[] { {\"File\"} {string = \"Quit\" string event = quit} } }",
       "has an error at line 1" + fallback, true},
      {"empty file", "", "has an error at line 1" + fallback, true},
  };
  for (const auto& c : cases) {
    // Left empty when there is no text, so no file is made and the path names a folder that does
    // not exist.
    std::optional<ConfigFile> file;
    if (c.text != nullptr) file.emplace(c.text);
    const std::string path = file ? file->path() : "/nonexistent/config.txt";
    std::ostringstream out, err, parserErr;
    pnt tree;
    {
      // The braces end both captures before the checks below run.
      DiagRedirect quiet(out);
      StderrCapture capture(parserErr);
      tree = readConfiguration(path, err);
    }
    EXPECT_EQ(err.str(), c.report.empty() ? "" : "config: " + path + " " + c.report) << c.what;
    // A missing file: only the declaration reader's own line, as the README says.
    if (c.text == nullptr) {
      EXPECT_EQ(parserErr.str(), " error=!!!End of file\n") << c.what;
    }
    EXPECT_EQ(treeDifference(tree, c.builtin ? builtinConfig() : menuOnlyTree()), "") << c.what;
  }
}

// The broken "mesh" block comes after the menu. So "view" and "menu", read before it, are kept,
// while "later", which follows it, is missing.
TEST(Configuration, AnErrorAfterTheMenuKeepsTheBlocksReadBeforeIt) {
  const ConfigFile file(
      "{ struct view { string type = block struct Scale { string type = slider float value = 4 } }\n"
      "  struct menu[] { {\"File\"} {string = \"Quit\" string event = quit} }\n"
      "  struct mesh { string type = block float broken = }\n"
      "  struct later { string type = block } }\n");
  std::ostringstream out, err, parserErr;
  pnt tree;
  {
    DiagRedirect quiet(out);
    StderrCapture capture(parserErr);
    tree = readConfiguration(file.path(), err);
  }
  EXPECT_EQ(err.str(), "config: " + file.path() + " has an error at line 3; using what was read before it\n");
  EXPECT_EQ(tree.child("view").child("Scale").child("value").rFloat(), 4.0f);
  EXPECT_EQ(tree.child("menu").rNsa().size(), 2u);
  EXPECT_FALSE(tree.has("later"));
}

// Changing the one "6.5" in the text to "7.5" and then reading 7.5 at image/cube_size/value shows
// that the tree came from the file.
TEST(Configuration, TheBuiltinTreeWrittenAsAFileReadsBackTheSame) {
  const ConfigFile file(builtinText());
  std::ostringstream err;
  const pnt tree = readConfiguration(file.path(), err);
  EXPECT_EQ(err.str(), "");
  EXPECT_EQ(treeDifference(tree, builtinConfig()), "");
  // And it really was read from the file, not the fallback.
  const ConfigFile changed(std::string(builtinText()).replace(builtinText().find("6.5"), 3, "7.5"));
  EXPECT_EQ(readConfiguration(changed.path(), err).child("image").child("cube_size").child("value").rFloat(), 7.5f);
}

// What is no configuration file ends at once with the reason; a pipe reads
// like a file.
TEST(Configuration, DirectoriesDevicesAndPipes) {
  TempDir dir;
  const std::string fallback = "; using the built-in configuration\n";
  // A directory is rejected by name before reading. /dev/zero is read and rejected by the reader
  // at its first NUL byte. Both fall back to the built-in tree.
  const struct {
    std::string path, report, parserErr;
  } cases[] = {
      {dir.path().string(), "is a directory", " error=!!!End of file\n"},
      {"/dev/zero", "has an error at line 1", " error=!!!a NUL byte at line 1: not a text file\n"},
  };
  for (const auto& c : cases) {
    std::ostringstream out, err, parserErr;
    pnt tree;
    {
      DiagRedirect quiet(out);
      StderrCapture capture(parserErr);
      tree = readConfiguration(c.path, err);
    }
    EXPECT_EQ(err.str(), "config: " + c.path + " " + c.report + fallback);
    EXPECT_EQ(parserErr.str(), c.parserErr) << c.path;
    EXPECT_EQ(treeDifference(tree, builtinConfig()), "") << c.path;
  }

  // Opening a FIFO for writing blocks until a reader opens it, so the writer runs on its own
  // thread. readConfiguration is the reader, and the join comes after the read.
  const std::string fifo = dir.file("config.fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::thread writer([&] {
    std::ofstream(fifo, std::ios::binary) << "{ struct menu[] { {\"File\"} {string = \"Quit\" string event = quit} } }";
  });
  std::ostringstream err;
  const pnt tree = readConfiguration(fifo, err);
  writer.join();
  EXPECT_EQ(err.str(), "");
  EXPECT_EQ(treeDifference(tree, menuOnlyTree()), "");
}

// The missing file forces the built-in tree. At level 0 nothing goes to diagnostics. At level 1
// startup writes exactly what dumping the built-in tree with the prefix "config::" writes.
TEST(Configuration, StartUpDumpsTheTreeAtDebugLevels) {
  for (const char* level : {"0", "1"}) {
    std::ostringstream diagText, out, err, parserErr;
    int status;
    {
      DiagRedirect capture(diagText);
      StderrCapture captureParser(parserErr);
      const char* argv[] = {"quorel", "-c", "/nonexistent/missing.txt", "-v", level};
      status = quorelMain(5, argv, out, err, [](std::ostream&) {});
    }
    EXPECT_EQ(status, kExitOk);
    EXPECT_EQ(treeDifference(getRoot(), builtinConfig()), "");
    std::ostringstream expected;
    if (std::string(level) == "1") {
      DiagRedirect capture(expected);
      builtinConfig().dump("config::");
    }
    EXPECT_EQ(diagText.str(), expected.str()) << level;
    EXPECT_EQ(parserErr.str(), " error=!!!End of file\n");
  }
  // Fixes the dump's first two lines: a namespace "capture" and a nested "Capture" written with
  // more colons. A format change then shows up even though the check above compares a dump with
  // itself.
  const std::string firstLines = "config::capture <tNameSpace> = \nconfig::::::::Capture <tNameSpace> = \n";
  std::ostringstream dumped;
  {
    DiagRedirect capture(dumped);
    builtinConfig().dump("config::");
  }
  EXPECT_EQ(dumped.str().substr(0, firstLines.size()), firstLines);
  // The main runs left the debug level and the settings from -c and -v; they are reset here for
  // later tests.
  setDebugLevel(0);
  appSettings() = AppSettings{};
}

}  // namespace

}  // namespace quorel
