// The tools that run for minutes check where their result goes before they
// start: a missing or read-only folder used to be found only at the save,
// after the whole run.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "run_tool.h"

namespace quorel {

namespace {

TEST(ToolOutput, AnOutputThatCannotBeSavedEndsTheToolBeforeItsRun) {
  TempDir dir;
  writeWholeFile(dir.file("in.ns"), "");
  std::filesystem::create_directory(dir.file("folder.obj"));
  ASSERT_EQ(::mkfifo(dir.file("fifo.obj").c_str(), 0600), 0);
  const std::string missing = dir.file("missing/out.obj"), folder = dir.file("folder.obj");
  const std::string fifo = dir.file("fifo.obj"), kernel = "/sys/quorel-out.obj";  // refused even to root
  const std::string noFolder = "No such file or directory", notRegular = "not a regular file, not replaced";
  // Checked first, the output is what each command names: the input is an
  // empty file, without a display scan, volume and render would stop at
  // their GL window, and five seconds of processor time end a run that
  // starts (synth's 500 frames take far longer).
  const std::string in = dir.file("in.ns");
  const struct {
    std::string command, target, reason;
  } cases[] = {
      {"scan " + in, missing, noFolder},
      {"scan " + in, folder, notRegular},
      {"scan " + in, fifo, notRegular},
      {"scan " + in, kernel, "Permission denied"},
      {"volume " + in, missing, noFolder},
      {"mesh " + in, folder, notRegular},
      {"render --sample-sphere", missing, noFolder},
      {"surface " + in + " --cubes", fifo, notRegular},
      // The video is written as it renders; the truth beside it only at the end.
      {"synth -frames 500 " + dir.file("scan.y4m") + " -truth", missing, noFolder},
  };
  const std::size_t entries = dir.entryCount();
  for (const auto& c : cases) {
    const ToolRun run = runTool(dir, c.command + " " + c.target, "ulimit -t 5; env -u DISPLAY ");
    EXPECT_EQ(run.status, 1) << c.command << " " << c.target;
    EXPECT_NE(run.err.find("write error: " + c.target + ": " + c.reason), std::string::npos) << run.err;
  }
  EXPECT_EQ(dir.entryCount(), entries + 2);  // the tool's own stdout.txt and stderr.txt only
  EXPECT_TRUE(std::filesystem::is_empty(dir.file("folder.obj")));
}

}  // namespace

}  // namespace quorel
