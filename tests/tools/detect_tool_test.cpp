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

// Damaged frames are passed over and a cut end stops the read: the good
// frames are reported, the warnings come at the end and the run succeeds.
TEST(DetectTool, ADamagedAndCutStreamIsReadPastWithWarnings) {
  TempDir dir;
  pnt header = makeMessage(0x1001);
  header.addInt("dataX", 64);
  header.addInt("dataY", 48);
  pnt frame = makeMessage(0x1005);
  frame.addArray("data", cArray(tUshort, 64, 48, 1));
  pnt textData = makeMessage(0x1005);
  textData.addString("data", "samples");
  const std::string path = dir.file("cut.ns");
  writeStream(path, {header, frame, textData, frame});
  // The first bytes of a frame record: the file ends inside a fourth frame.
  writeStream(dir.file("frame.ns"), {frame});
  std::ofstream(path, std::ios::binary | std::ios::app) << readWholeFile(dir.file("frame.ns")).substr(0, 9);
  const ToolRun run = runTool(dir, "detect " + path);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("    0 rejected"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("    2 rejected"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("    1 "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("frames 2 accepted 0"), std::string::npos) << run.out;
  EXPECT_EQ(run.err, "warning: " + path +
                         ": frame 1: frame skipped: varitype::getv() type error! key \"data\" is a string, expected an "
                         "array (1 of 3 frames skipped)\n" +
                         "warning: " + path + ": record 4: end of file (reading stopped there, after 3 frames)\n");
}

// --board takes a board the detection can number; anything else is a
// usage error (status 2) that names the rule, and a good board runs.
TEST(DetectTool, TheBoardOptionTakesOnlyABoard) {
  TempDir dir;
  pnt header = makeMessage(0x1001);
  header.addInt("dataX", 64);
  header.addInt("dataY", 48);
  writeStream(dir.file("header.ns"), {header, makeMessage(0x1004)});
  const std::string stream = dir.file("header.ns");
  for (const std::string& args : {"--board 9x7 " + stream, "--board 2x40 " + stream, "--board nine " + stream,
                                  stream + " --board", "--boards 9x6 " + stream}) {
    const ToolRun run = runTool(dir, "detect " + args);
    EXPECT_EQ(run.status, 2) << args;
    EXPECT_NE(run.err.find("usage: quorel-tool detect [--board COLSxROWS] STREAM"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("one count even and one odd"), std::string::npos) << run.err;
  }
  for (const std::string& args : {"--board 9x6 " + stream, stream + " --board 6x9"}) {
    const ToolRun run = runTool(dir, "detect " + args);
    EXPECT_EQ(run.status, 1) << args << run.err;  // the stream holds no frame: the board was taken
    EXPECT_NE(run.err.find("no frame was read"), std::string::npos) << run.err;
  }
}

// quorel-tool synth -board prints another board on the page; quorel-tool
// detect set to that board (in either order) accepts every frame, and set
// to the printed page's board none.
TEST(DetectTool, SynthBoardsOfEachSizeAreFoundAtThatSize) {
  const struct {
    const char* printed;   // synth -board: columns along the page's long side first
    const char* detected;  // detect --board
    const char* distance;  // cells: the larger boards stand further back to stay in view
  } cases[] = {{"9x6", "9x6", "22"}, {"6x9", "9x6", "24"}, {"8x5", "5x8", "22"}, {"16x9", "16x9", "30"}};
  TempDir dir;
  for (const auto& c : cases) {
    const std::string stream = dir.file(std::string("board") + c.printed + ".ns");
    const ToolRun made = runTool(dir, std::string("synth -object none -frames 3 -supersample 2 -format luma -board ") +
                                          c.printed + " -distance " + c.distance + " " + stream);
    ASSERT_EQ(made.status, 0) << c.printed << made.err;
    const ToolRun found = runTool(dir, std::string("detect --board ") + c.detected + " " + stream);
    EXPECT_EQ(found.status, 0) << c.printed << found.err;
    EXPECT_NE(found.out.find("frames 3 accepted 3 "), std::string::npos) << c.printed << "\n" << found.out;
    const ToolRun page = runTool(dir, "detect " + stream);
    EXPECT_NE(page.out.find("frames 3 accepted 0 "), std::string::npos) << c.printed << "\n" << page.out;
  }
}

}  // namespace

}  // namespace quorel
