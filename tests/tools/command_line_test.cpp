// The command lines of quorel-tool and quorel, run as a user types them:
// help on every command with status 0, and wrong usage with status 2 and
// one line on standard error that says what is wrong.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "run_tool.h"

namespace quorel {

namespace {

const char* const kToolCommands[] = {"capture", "compile", "detect",  "dump",  "gpu",   "mesh",
                                     "render",  "scan",    "surface", "synth", "volume"};

std::size_t lineCount(const std::string& text) { return std::count(text.begin(), text.end(), '\n'); }

TEST(ToolCommandLine, EveryCommandAnswersHelpWithStatus0) {
  TempDir dir;
  for (const std::string name : kToolCommands) {
    for (const char* flag : {" --help", " -h"}) {
      const ToolRun run = runTool(dir, name + flag);
      EXPECT_EQ(run.status, 0) << name << flag << "\n" << run.err;
      EXPECT_NE(run.out.find("Usage: quorel-tool " + name + " "), std::string::npos) << name << flag << run.out;
      EXPECT_EQ(run.err, "") << name << flag;
    }
  }
  // The tool's own help lists every command.
  for (const char* args : {"--help", "-h", "help"}) {
    const ToolRun run = runTool(dir, args);
    EXPECT_EQ(run.status, 0) << args;
    for (const std::string name : kToolCommands)
      EXPECT_NE(run.out.find("\n  " + name + " "), std::string::npos) << args << ": " << name << "\n" << run.out;
  }
}

// Each wrong command line: status 2, nothing on standard output, and one
// line on standard error that begins with the command and what is wrong.
TEST(ToolCommandLine, WrongUsageExits2WithOneLineSayingWhatIsWrong) {
  TempDir dir;
  const std::string in = dir.file("in.ns"), out = dir.file("out.obj");
  const struct {
    std::string args;
    std::string begins;  // the error line's start
  } cases[] = {
      {"", "quorel-tool: a command is required"},
      {"bogus", "quorel-tool: unknown command 'bogus'"},
      {"mesh", "quorel-tool mesh: IN is required; usage: quorel-tool mesh IN OUT"},
      {"dump a b", "quorel-tool dump: The following argument was not expected: b"},
      {"gpu extra", "quorel-tool gpu: The following argument was not expected: extra"},
      {"synth", "quorel-tool synth: OUT is required"},
      // Long options with two dashes, today's one-dash spellings as aliases.
      {"synth --frames x " + in, "quorel-tool synth: option -frames: 'x' is not a number"},
      {"synth -frames x " + in, "quorel-tool synth: option -frames: 'x' is not a number"},
      {"synth --frames 5 --size 64 " + in, "quorel-tool synth: option -size wants 2 sizes"},
      {"synth --shape cube " + in, "quorel-tool synth: The following arguments were not expected:"},
      {"scan --surface fast " + in + " " + out, "quorel-tool scan: --surface: fast not in {edges,carve,evidence,fusion}"},
      {"scan " + in + " " + dir.file("out.png"),
       "quorel-tool scan: OUT: '" + dir.file("out.png") + "' is no mesh file: OUT ends in .obj"},
      {"surface --sphere 20", "quorel-tool surface: give exactly one of --mesher and --cubes"},
      {"surface --sphere 20 --cubes --thresh high", "quorel-tool surface: --thresh takes a number, not 'high'"},
      {"render --sample-sphere", "quorel-tool render: FILES is required"},
      {"render --size 8 8 a.obj b.png", "quorel-tool render: --size: Value 8 not in range 16 to 4096"},
      {"detect --board 9x7 " + in, "quorel-tool detect: --board: '9x7' is no board"},
  };
  for (const auto& c : cases) {
    const ToolRun run = runTool(dir, c.args);
    EXPECT_EQ(run.status, 2) << c.args << "\n" << run.err;
    EXPECT_EQ(run.out, "") << c.args;
    EXPECT_EQ(run.err.rfind(c.begins, 0), 0u) << c.args << "\n" << run.err;
    EXPECT_EQ(lineCount(run.err), 1u) << c.args << "\n" << run.err;
  }
}

// The scan's settings are checked where they are read: each bad value
// names the option, the value and the rule, for scan and volume alike,
// before anything is opened.
TEST(ToolCommandLine, BadSettingValuesSayWhatIsWrong) {
  TempDir dir;
  const std::string files = dir.file("in.ns") + " " + dir.file("out.ns");
  const struct {
    const char* option;
    const char* value;
    const char* rule;
  } cases[] = {
      {"--board", "0x0", "is no board: COLSxROWS"},      {"--board", "3x3", "is no board: COLSxROWS"},
      {"--board", "100x2", "is no board: COLSxROWS"},    {"--board", "-1x5", "is no board: COLSxROWS"},
      {"--board", "abc", "is no board: COLSxROWS"},      {"--cube-size", "0", "is not the cube's edge"},
      {"--cube-size", "-1", "is not the cube's edge"},   {"--cube-size", "nan", "is not the cube's edge"},
      {"--cube-size", "abc", "is not the cube's edge"},  {"--cube-size", "1e-30", "is not the cube's edge"},
      {"--cube-size", "1e30", "is not the cube's edge"}, {"--cube", "0", "is not the cube's edge"},
  };
  for (const char* command : {"scan", "volume"}) {
    for (const auto& c : cases) {
      const std::string args = std::string(command) + " " + c.option + " " + c.value + " " + files;
      const ToolRun run = runTool(dir, args);
      EXPECT_EQ(run.status, 2) << args;
      const std::string named =
          std::string(c.option == std::string("--cube") ? "--cube-size" : c.option) + ": '" + c.value + "' " + c.rule;
      EXPECT_EQ(run.err.rfind(std::string("quorel-tool ") + command + ": " + named, 0), 0u) << args << "\n" << run.err;
      EXPECT_EQ(lineCount(run.err), 1u) << args << "\n" << run.err;
    }
  }
  for (const char* threshold : {"-1", "nan", "0", "inf", "x"}) {
    const ToolRun run = runTool(dir, std::string("scan --mesh-thresh ") + threshold + " " + files);
    EXPECT_EQ(run.status, 2) << threshold;
    EXPECT_EQ(run.err.rfind(
                  std::string("quorel-tool scan: --mesh-thresh: '") + threshold + "' is not the Mesher's threshold", 0),
              0u)
        << run.err;
  }
}

// Good values pass the command line: the run then fails only where it
// needs a display (none is given), with status 1, not 2.
TEST(ToolCommandLine, GoodSettingValuesAreTakenInEitherSpelling) {
  TempDir dir;
  const std::string files = dir.file("in.ns") + " " + dir.file("out.obj");
  for (const std::string options :
       {"--cube-size 8 --mesh-thresh 62 --board 9x6 --surface edges --cell-mm 25.4",
        "-cube-size 8 -mesh-thresh 62 -board 6x9 -surface carve -cell-mm=25.4", "--cube 0.5 --board=12x7"}) {
    const ToolRun run = runTool(dir, "scan " + options + " " + files, "env -u DISPLAY ");
    EXPECT_EQ(run.status, 1) << options << "\n" << run.err;
  }
}

TEST(ProgramCommandLine, HelpAndVersionExit0AndTheOwnOptionsKeepTheirParser) {
  TempDir dir;
  const struct {
    const char* args;
    int status;
    const char* outBegins;
    const char* errBegins;
  } cases[] = {
      {"--help", 0, "quorel: a 3D scanner", ""},
      {"-h", 0, "quorel: a 3D scanner", ""},
      {"-in scan.ns -v 1 --help", 0, "quorel: a 3D scanner", ""},
      {"--version", 0, "quorel ", ""},
      {"-x", 2, "", "\nParse Error\nUnknow Parametr(s) : -x \n"},
      {"-v", 2, "", "\nParse Error\n\nUncomplete parm error: -v \n"},
      {"--helpme", 2, "", "\nParse Error\nUnknow Parametr(s) : --helpme \n"},
  };
  for (const auto& c : cases) {
    const ToolRun run = runBuiltProgram(dir, "app/quorel", c.args, "env -u DISPLAY ");
    EXPECT_EQ(run.status, c.status) << c.args << "\n" << run.err;
    EXPECT_EQ(run.out.rfind(c.outBegins, 0), 0u) << c.args << "\n" << run.out;
    EXPECT_EQ(run.err.rfind(c.errBegins, 0), 0u) << c.args << "\n" << run.err;
  }
  // The help lists the options with their defaults.
  const ToolRun help = runBuiltProgram(dir, "app/quorel", "--help");
  for (const char* option : {"-c ", "-o ", "-in ", "-v ", "-b ", "config.txt", "res.obj"})
    EXPECT_NE(help.out.find(option), std::string::npos) << option << "\n" << help.out;
}

}  // namespace

}  // namespace quorel
