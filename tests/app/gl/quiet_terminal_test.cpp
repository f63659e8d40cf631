// What a user's terminal shows while quorel scans a saved stream: the
// stages, warnings and errors, not a line per frame or per filter pass
// (those are traces for "-v"). The built program runs as a user starts it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>

#include "support/temp_dir.h"
#include "tools/run_tool.h"

namespace quorel {

namespace {

// The scan's stages: the stream read (with its detection), the volume, the
// mesh and the save; each may print a few lines, none one per frame.
constexpr std::size_t kStages = 4;
constexpr std::size_t kLinesPerStage = 5;

std::size_t lineCount(const std::string& text) { return std::count(text.begin(), text.end(), '\n'); }

bool haveDisplay() {
  const char* display = std::getenv("DISPLAY");
  return display != nullptr && *display != '\0';
}

// The built-in configuration with the Mesher's threshold of a short scan.
std::string shortScanConfig(const TempDir& dir) {
  std::string text = readWholeFile(QUOREL_TEST_DATA "/config/builtin.txt");
  const std::string from = "float max = 800 float value = 220";
  const std::size_t at = text.find(from);
  if (at == std::string::npos) return {};
  text.replace(at, from.size(), "float max = 800 float value = 62");
  const std::string path = dir.file("config.txt");
  std::ofstream(path) << text;
  return path;
}

TEST(QuietTerminal, AScanPrintsAFewLinesPerStageWhateverItsFrames) {
  if (!haveDisplay()) GTEST_SKIP() << "no X display: run the GL tests under xvfb-run";
  TempDir dir;
  const std::string config = shortScanConfig(dir);
  ASSERT_FALSE(config.empty());
  const std::string scan = dir.file("scan.ns"), mesh = dir.file("mesh.obj");
  ASSERT_EQ(runTool(dir, "synth --frames 36 --size 320x240 " + scan).status, 0);
  const std::string args = "-c " + config + " -in " + scan;
  const ToolRun quiet = runBuiltProgram(dir, "app/quorel", args, "QUOREL_FINISH_SCAN=" + mesh + " ");
  ASSERT_EQ(quiet.status, 0) << quiet.out << quiet.err;
  EXPECT_LE(lineCount(quiet.out), kStages * kLinesPerStage) << quiet.out;
  EXPECT_NE(quiet.out.find("Mesh: "), std::string::npos) << quiet.out;  // the mesh stage's line
  // The frames' trace lines are there at -v.
  const ToolRun traced = runBuiltProgram(dir, "app/quorel", args + " -v 1", "QUOREL_FINISH_SCAN=" + mesh + " ");
  ASSERT_EQ(traced.status, 0) << traced.err;
  EXPECT_GE(lineCount(traced.out), lineCount(quiet.out) + 36) << traced.out;
}

// A file that is neither a scan nor a model: one line names it, none of its
// words reach the terminal.
TEST(QuietTerminal, AFileThatIsNoScanIsNamedNotRecited) {
  if (!haveDisplay()) GTEST_SKIP() << "no X display: run the GL tests under xvfb-run";
  TempDir dir;
  const std::string notes = dir.file("notes.txt");
  std::ofstream(notes) << "Shopping list\nwalnuts, figs and one large turnip\n";
  const ToolRun run =
      runBuiltProgram(dir, "app/quorel", "-in " + notes, "QUOREL_FINISH_SCAN=" + dir.file("mesh.obj") + " ");
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  EXPECT_NE(run.out.find(notes), std::string::npos) << run.out;
  for (const char* word : {"Shopping", "walnuts", "turnip"})
    EXPECT_EQ((run.out + run.err).find(word), std::string::npos) << word << "\n" << run.out << run.err;
  EXPECT_LE(lineCount(run.out), 2 * kLinesPerStage) << run.out;
}

}  // namespace

}  // namespace quorel
