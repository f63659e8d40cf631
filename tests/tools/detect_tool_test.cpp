// quorel-tool detect over streams that hold no frame: an exit status that
// says so, and a line naming the file.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "quorel/chain.h"
#include "run_tool.h"
#include "support/intern_records.h"

namespace quorel {

namespace {

TEST(DetectTool, AStreamWithoutFramesExitsOne) {
  TempDir dir;
  pnt header = makeMessage(0x1001);
  header.addInt("dataX", 64);
  header.addInt("dataY", 48);
  writeStream(dir.file("empty.ns"), {});
  writeStream(dir.file("header.ns"), {header, makeMessage(0x1004)});
  for (const char* name : {"empty.ns", "header.ns"}) {
    const ToolRun run = runTool(dir, "detect " + dir.file(name));
    EXPECT_EQ(run.status, 1) << name << run.err;
    EXPECT_NE(run.err.find(dir.file(name) + ": no frame was read"), std::string::npos) << run.err;
  }
}

}  // namespace

}  // namespace quorel
