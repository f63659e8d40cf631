/*
 * Runs quorel-tool's capture command against FFmpeg sources chosen by environment assignments
 * placed before the command: a lavfi test pattern, a .y4m file with a header and no frames, or a
 * missing video4linux2 device. The written stream is read back as intern records: an init record,
 * one data record per frame, then an end record. The tests check the exit status (0 on success, 1
 * on a runtime failure, 2 on wrong usage), the stdout and stderr text, and the directory's entry
 * count, which shows that no temporary file is left and that a failed run keeps an earlier output.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "quorel/bio.h"
#include "quorel/chain.h"
#include "quorel/tree.h"
#include "support/intern_records.h"
#include "support/temp_dir.h"
#include "tests/tools/run_tool.h"

namespace quorel {

namespace {

// Both assignments end in a space so that the string can be put directly before the command;
// testsrc2 produces 640x480 frames at 30000/1001.
constexpr const char* kTestSource =
    "QUOREL_CAPTURE_FORMAT=lavfi QUOREL_CAPTURE_DEVICE=testsrc2=size=640x480:rate=30000/1001 ";

TEST(CaptureTool, WritesTheRequestedYuyvFramesAsAFrameStream) {
  TempDir dir;
  // runTool also leaves stdout.txt and stderr.txt in dir, which the entry counts in the later
  // tests allow for.
  const ToolRun run = runTool(dir, "capture --frames 3 " + dir.file("out.ns"), kTestSource);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(run.out.ends_with("3 frames written to " + dir.file("out.ns") + "\n")) << run.out;
  const std::vector<pnt> records = readInternRecords(dir.file("out.ns"));
  // Three frames give five records: the init record, three data records and the end record.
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

// An endless recording ends cleanly on SIGINT or SIGTERM: the frames so far
// form a complete stream (header, frames, end message) and no temporary file
// stays.
TEST(CaptureTool, SignalEndsAnEndlessRecordingAndKeepsItsFrames) {
  // Each signal gets a fresh TempDir, so the entry count of one run is not affected by the other.
  for (const char* signal : {"INT", "TERM"}) {
    TempDir dir;
    const std::string out = dir.file("out.ns");
    // The signal goes once the recording has begun (its temporary file
    // exists); a watchdog ends the tool should the signal be lost.
    const std::string script =
        std::string(kTestSource) + QUOREL_BINARY_DIR "/tools/quorel-tool capture --frames -1 " + out + " >" +
        dir.file("stdout.txt") + " 2>/dev/null & pid=$!; i=0; " + "while [ $i -lt 200 ] && ! ls " + dir.path().string() +
        "/.quorel-*.tmp >/dev/null 2>&1; do sleep 0.05; " + "i=$((i+1)); done; sleep 0.2; kill -" + signal + " $pid; " +
        "(sleep 30; kill -KILL $pid) >/dev/null 2>&1 & dog=$!; wait $pid; status=$?; kill $dog; exit $status";
    // The script polls for the tool's .quorel-*.tmp file up to 200 times at 0.05 s (about 10 s),
    // waits 0.2 s more, then sends the signal. It exits with the tool's own status, so a watchdog
    // SIGKILL shows up as a nonzero exit and fails the check below. Because the whole script is
    // wrapped in single quotes for sh -c, it must not contain a single quote itself.
    const int raw = std::system(("sh -c '" + script + "'").c_str());
    ASSERT_TRUE(WIFEXITED(raw)) << signal;
    EXPECT_EQ(WEXITSTATUS(raw), 0) << signal;
    const std::vector<pnt> records = readInternRecords(out);
    // At least three records means an init record, at least one frame and an end record.
    ASSERT_GE(records.size(), 3u) << signal;
    EXPECT_EQ(records.front().child("eventType").rInt(), InitMessage);
    EXPECT_EQ(records[1].child("eventType").rInt(), DataMessage);
    EXPECT_EQ(records.back().child("eventType").rInt(), EndMessage);
    const std::string stdoutText = readWholeFile(dir.file("stdout.txt"));
    // The printed count leaves out the init and end records.
    EXPECT_TRUE(stdoutText.ends_with(std::to_string(records.size() - 2) + " frames written to " + out + "\n"))
        << signal;
    EXPECT_EQ(dir.entryCount(), 2u) << signal << ": the stream and stdout.txt, no temporary file";
  }
}

// A video without frames is a failure, and an earlier recording stays.
TEST(CaptureTool, ASourceWithoutFramesFails) {
  TempDir dir;
  // A valid header with no frame data after it, so opening the source succeeds and reading yields
  // no frame.
  writeWholeFile(dir.file("empty.y4m"), "YUV4MPEG2 W640 H480 F30000:1001 Ip A1:1 C422\n");
  writeWholeFile(dir.file("out.ns"), "previous");
  const ToolRun run = runTool(dir, "capture --frames 5 " + dir.file("out.ns"),
                              "QUOREL_CAPTURE_FORMAT= QUOREL_CAPTURE_DEVICE=" + dir.file("empty.y4m") + " ");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("quorel-tool capture: capture: the source gave no frame\n"), std::string::npos) << run.err;
  EXPECT_EQ(readWholeFile(dir.file("out.ns")), "previous");
  // The count includes the pre-written out.ns, which shows that the failure neither replaced it
  // nor left a temporary file beside it.
  EXPECT_EQ(dir.entryCount(), 4u);  // the video, the stream, stdout.txt, stderr.txt
}

TEST(CaptureTool, BadArgumentsAndAMissingCamera) {
  TempDir dir;
  // One line: what is wrong, then the usage.
  const struct {
    const char* args;
    const char* wrong;
  } cases[] = {
      {"capture", "OUT is required"},
      {"capture --frames", "--frames: 1 required INT missing"},
      {"capture --frames x out.ns", "Could not convert: --frames = x"},
      {"capture a.ns b.ns", "The following argument was not expected: b.ns"},
      {"capture --loud out.ns", "The following argument was not expected: --loud"},
  };
  for (const auto& c : cases) {
    const ToolRun run = runTool(dir, c.args, kTestSource);
    EXPECT_EQ(run.status, 2) << c.args;
    EXPECT_EQ(run.err,
              std::string("quorel-tool capture: ") + c.wrong + "; usage: quorel-tool capture [--frames N] OUT.ns\n")
        << c.args;
  }
  // A device path that does not exist makes opening fail at run time (status 1), not at argument
  // parsing (status 2).
  const ToolRun run = runTool(dir, "capture " + dir.file("out.ns"),
                              "QUOREL_CAPTURE_FORMAT=video4linux2 QUOREL_CAPTURE_DEVICE=/dev/quorel-no-camera ");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("quorel-tool capture: cannot open cap file"), std::string::npos) << run.err;
  EXPECT_EQ(dir.entryCount(), 2u) << "only the tool's output files: no stream, no temporary file";
}

}  // namespace

}  // namespace quorel
