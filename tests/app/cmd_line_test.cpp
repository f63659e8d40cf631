/*
 * Runs the program's main entry on argument lists and checks what the command line leaves behind:
 * the application settings, the debug level, the text on standard error and the exit status. Each
 * run starts from default settings, and standard output and standard error go to strings. The good
 * command lines run in an empty working folder, so the default configuration file is absent and
 * the built-in tree is loaded. Bad command lines must print the exact usage table and exit with
 * the usage code. Border width clamping is checked where the width is read, not where it is
 * stored.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/app_settings.h"
#include "app/builtin_config.h"
#include "app/program.h"
#include "quorel/settings.h"
#include "support/temp_dir.h"
#include "tests/core/tree_equal.h"

namespace quorel {

namespace {

// Holds the exit status and standard error text of one run; standard output is dropped.
struct Outcome {
  int status;
  std::string err;
};

// Makes a fresh empty folder the working directory for its lifetime, so
// that the default "config.txt" is never whatever file lies where the tests
// happen to run.
class InEmptyFolder {
 public:
  InEmptyFolder() : previous_(std::filesystem::current_path()) { std::filesystem::current_path(dir_.path()); }
  ~InEmptyFolder() { std::filesystem::current_path(previous_); }
  InEmptyFolder(const InEmptyFolder&) = delete;
  InEmptyFolder& operator=(const InEmptyFolder&) = delete;

 private:
  TempDir dir_;
  std::filesystem::path previous_;
};

// Puts the program name in as argv[0]. It resets the global settings and the debug level so
// earlier runs leave nothing behind, and passes a callback that does nothing with its stream.
Outcome runQuorel(std::vector<const char*> args) {
  args.insert(args.begin(), "quorel");
  appSettings() = AppSettings{};
  setDebugLevel(0);
  std::ostringstream out, err;
  const int status = quorelMain(static_cast<int>(args.size()), args.data(), out, err, [](std::ostream&) {});
  return {status, err.str()};
}

// The usage text printed after every parse error; its spelling and column widths are compared byte
// for byte.
const std::string kUsageTable =
    "\nUsage : quorel\n"
    "Option String       Type Of Argument    Comment             Default Value       \n\n"
    "-c                  string               Input File         config.txt           \n"
    "-o                  string               Outfile File         res.obj              \n"
    "-in                 string               Input File                              \n"
    "-v                  int                 debug log           0                    \n"
    "-b                  int                 border width pixels 20                   \n";

// The cases show the parsing rules. A value with no leading digits keeps the default without an
// error, and digits followed by other characters keep only the digits. A leading blank and a minus
// sign are accepted, and a value that looks like an option is still taken as the previous option's
// value.
TEST(CommandLine, GoodCommandLinesSetTheSettings) {
  struct Case {
    std::vector<const char*> args;
    std::string config, output, input;
    int32_t debug, border;
  } cases[] = {
      {{}, "config.txt", "res.obj", "", 0, 20},
      {{"-c", "my.txt", "-o", "out.3ds", "-in", "scan.ns", "-v", "3", "-b", "5"}, "my.txt", "out.3ds", "scan.ns", 3, 5},
      {{"-v", "x12"}, "config.txt", "res.obj", "", 0, 20},       // not a number: default, no error
      {{"-v", "12abc"}, "config.txt", "res.obj", "", 12, 20},    // like %d: digits then stop
      {{"-b", " -7"}, "config.txt", "res.obj", "", 0, -7},       // leading blank and sign
      {{"-c", "-v"}, "-v", "res.obj", "", 0, 20},                // a value that looks like an option
  };
  for (const auto& c : cases) {
    // Each case gets its own fresh folder, so one case's files never reach another.
    const InEmptyFolder folder;
    const Outcome r = runQuorel(c.args);
    EXPECT_EQ(r.status, kExitOk);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(treeDifference(getRoot(), builtinConfig()), "");  // no configuration file there
    EXPECT_EQ(appSettings().configPath, c.config);
    EXPECT_EQ(appSettings().outputPath, c.output);
    EXPECT_EQ(appSettings().inputPath, c.input);
    EXPECT_EQ(getDebugLevel(), c.debug);
    EXPECT_EQ(appSettings().borderWidth, c.border);
  }
}

// The file holds only a menu, so the root has that menu and no "view". This shows the file
// replaced the built-in tree rather than being merged into it.
TEST(CommandLine, TheDefaultConfigurationIsConfigTxtOfTheWorkingDirectory) {
  const InEmptyFolder folder;
  std::ofstream("config.txt") << "{ struct menu[] { {\"Only\"} } }\n";
  const Outcome r = runQuorel({});
  EXPECT_EQ(r.status, kExitOk);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(getRoot().child("menu").item(0).child("string").rString(), "Only");
  EXPECT_FALSE(getRoot().has("view"));
}

// A repeated option is reported as unknown, together with its value. Stray words are collected in
// order. A missing value and a number too big for int32 each get their own report.
TEST(CommandLine, BadCommandLinesPrintTheUsageAndExit2) {
  struct Case {
    std::vector<const char*> args;
    std::string report;  // what stands between "Parse Error\n" and the usage table
  } cases[] = {
      {{"-x"}, "Unknow Parametr(s) : -x \n"},
      {{"-v"}, "\nUncomplete parm error: -v \n \n"},
      {{"-c", "a", "-c", "b"}, "Unknow Parametr(s) : -c b \n"},
      {{"stray", "-v", "1", "word"}, "Unknow Parametr(s) : stray word \n"},
      {{"-in", "f", "-b"}, "\nUncomplete parm error: -b \n \n"},
      {{"-v", "99999999999"}, "\nValue out of range: -v 99999999999 \n \n"},
  };
  for (const auto& c : cases) {
    const Outcome r = runQuorel(c.args);
    EXPECT_EQ(r.status, kExitUsage);
    EXPECT_EQ(r.err, "\nParse Error\n" + c.report + kUsageTable);
  }
}

// The stored width has no limit; getBorderWidth keeps the result in 0..200. So -40 reads as 0,
// 2^30 reads as 200, and 20 is unchanged.
TEST(CommandLine, BorderWidthIsClampedWhereItIsUsed) {
  appSettings().borderWidth = -40;
  EXPECT_EQ(getBorderWidth(), 0);
  appSettings().borderWidth = 1 << 30;
  EXPECT_EQ(getBorderWidth(), 200);
  appSettings().borderWidth = 20;
  EXPECT_EQ(getBorderWidth(), 20);
}

}  // namespace

}  // namespace quorel
