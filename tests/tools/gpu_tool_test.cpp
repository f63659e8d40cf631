#include <gtest/gtest.h>

#include <string>

#include "support/temp_dir.h"
#include "tests/tools/run_tool.h"

namespace quorel {

namespace {

// GLUT ends the process when it cannot open the display; the program must
// say why instead.
TEST(GpuTool, WithoutADisplayItSaysSoAndFails) {
  TempDir dir;
  for (const char* environment : {"env -u DISPLAY ", "DISPLAY=:4242 "}) {
    const ToolRun run = runTool(dir, "gpu", environment);
    EXPECT_EQ(run.status, 1) << environment;
    EXPECT_NE(run.err.find("quorel-tool gpu: GlutWindow: cannot open the display"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("run under xvfb-run"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "") << environment;
  }
  EXPECT_EQ(runTool(dir, "gpu extra").status, 2);
}

}  // namespace

}  // namespace quorel
