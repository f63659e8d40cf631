#include <gtest/gtest.h>

#include <vector>

#include "quorel/bio.h"
#include "quorel/chain.h"
#include "support/intern_records.h"
#include "support/temp_dir.h"
#include "tests/tools/run_tool.h"
#include "quorel/tree.h"

namespace {

constexpr const char* kTestSource =
    "QUOREL_CAPTURE_FORMAT=lavfi QUOREL_CAPTURE_DEVICE=testsrc2=size=640x480:rate=30000/1001 ";

TEST(CaptureTool, WritesTheRequestedYuyvFramesAsAFrameStream) {
  TempDir dir;
  const ToolRun run = runTool(dir, "capture --frames 3 " + dir.file("out.ns"), kTestSource);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(run.out.ends_with("3 frames written to " + dir.file("out.ns") + "\n")) << run.out;
  const std::vector<pnt> records = readInternRecords(dir.file("out.ns"));
  ASSERT_EQ(records.size(), 5u);
  EXPECT_EQ(records[0].child("eventType").rInt(), InitMessage);
  EXPECT_EQ(records[0].child("VideoFormat").rString(), "YUYV16");
  for (std::size_t i = 1; i <= 3; ++i) {
    EXPECT_EQ(records[i].child("eventType").rInt(), DataMessage);
    EXPECT_EQ(records[i].child("data").rCa().nx, 640);
    EXPECT_EQ(records[i].child("data").rCa().ny, 480);
  }
  EXPECT_EQ(records[4].child("eventType").rInt(), EndMessage);
}

TEST(CaptureTool, BadArgumentsAndAMissingCamera) {
  TempDir dir;
  for (const char* args :
       {"capture", "capture --frames", "capture --frames x out.ns", "capture a.ns b.ns", "capture --loud out.ns"}) {
    const ToolRun run = runTool(dir, args, kTestSource);
    EXPECT_EQ(run.status, 2) << args;
    EXPECT_EQ(run.err, "usage: quorel-tool capture [--frames N] OUT.ns\n") << args;
  }
  const ToolRun run = runTool(dir, "capture " + dir.file("out.ns"),
                              "QUOREL_CAPTURE_FORMAT=video4linux2 QUOREL_CAPTURE_DEVICE=/dev/quorel-no-camera ");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("quorel-tool capture: cannot open cap file"), std::string::npos) << run.err;
  EXPECT_EQ(dir.entryCount(), 2u) << "only the tool's output files: no stream, no temporary file";
}

}  // namespace
