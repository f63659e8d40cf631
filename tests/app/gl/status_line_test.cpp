// What the window tells the user beside the scene: the start screen while
// nothing is loaded, the status line through every stage of a scan and
// with every failure the user caused, and the coverage ring of the angle
// bins from a stream's start until the next. Pixels are counted by colour, never compared
// with a stored image.

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/app_settings.h"
#include "app/cell_size_setting.h"
#include "app/events/event_codes.h"
#include "app/status/coverage_ring.h"
#include "app/status/model_size.h"
#include "app/status/status_overlay.h"
#include "app/status/status_texts.h"
#include "mesh/view/mesh_view.h"
#include "quorel/progress.h"
#include "quorel/settings.h"
#include "scan/pipeline/image_storage.h"
#include "support/temp_dir.h"
#include "tools/run_tool.h"
#include "window_fixture.h"

namespace quorel {

namespace {

bool isColour(const uint8_t* p, const Rgb& c) { return p[0] == c.r && p[1] == c.g && p[2] == c.b; }

// Pixels of colour `c` in rows [y0, y1) of an RGB frame, bottom row first.
int countColour(const std::vector<uint8_t>& rgb, int width, int y0, int y1, const Rgb& c) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = 0; x < width; ++x) n += isColour(&rgb[(static_cast<std::size_t>(y) * width + x) * 3], c) ? 1 : 0;
  return n;
}

class StatusLineTest : public WindowTest {
 protected:
  // A synthetic scan of `frames` frames, given as "-in".
  void openWithScan(int frames, pnt config) { openWithSynthScan(dir, frames, std::move(config)); }
  const FrameIntake& intake() const { return window->session()->storage().intake(); }
  // Opens the window with the camera read from `format` and `device`,
  // presses "Start Capture" and handles events until `frames` frames were
  // taken; false when the queue ran dry first.
  bool captureFrames(const char* format, const std::string& device, int frames) {
    ::setenv("QUOREL_CAPTURE_FORMAT", format, 1);
    ::setenv("QUOREL_CAPTURE_DEVICE", device.c_str(), 1);
    open(builtinTree());
    drainQueue();
    click("panel/capture/Capture");
    const bool taken = handleUntil([&] { return intake().count().frames >= frames; });
    ::unsetenv("QUOREL_CAPTURE_FORMAT");
    ::unsetenv("QUOREL_CAPTURE_DEVICE");
    return taken;
  }
  int frameColour(const Rgb& c) {
    const std::vector<uint8_t> rgb = readFrame();
    return countColour(rgb, window->width(), 0, window->height(), c);
  }
  int stripColour(const Rgb& c) {
    const std::vector<uint8_t> rgb = readFrame();
    return countColour(rgb, window->width(), 0, kStatusStripHeight, c);
  }

  TempDir dir;
};

TEST_F(StatusLineTest, TheStartScreenShowsUntilFramesArrive) {
  openWithScan(12, builtinTree());
  EXPECT_TRUE(window->nothingLoaded());
  const int boxPixels = frameColour(kStartScreenColour);
  EXPECT_GT(boxPixels, 40000);  // a box of several lines across the middle
  ASSERT_TRUE(handleUntil([&] { return intake().count().frames > 0; })) << out.str();
  frame();
  EXPECT_FALSE(window->nothingLoaded());
  EXPECT_EQ(frameColour(kStartScreenColour), 0);
}

TEST_F(StatusLineTest, TheStartScreenStaysWithoutAnInput) {
  open(builtinTree());
  drainQueue();
  frame();
  EXPECT_TRUE(window->nothingLoaded());
  EXPECT_GT(frameColour(kStartScreenColour), 40000);
}

TEST_F(StatusLineTest, ShowsEachStageOfAScanInOrder) {
  openWithScan(36, smallScanConfig());
  std::vector<std::string> lines;
  StatusModel& status = window->status();
  status.changed = [&] { lines.push_back(status.line()); };
  drainQueue();  // the stream, the volume build and the mesh pass
  const int64_t triangles = triangleCount(window->meshView()->root);
  ASSERT_GT(triangles, 0) << out.str();
  const StreamCount& count = intake().count();
  EXPECT_EQ(count.frames, 36);
  EXPECT_EQ(count.expected, 36);  // the file's size told the total from the first frames on
  const auto at = [&lines](const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) - lines.begin();
  };
  const auto reading = at("Reading scan.ns: frame 3 of 36 (" + std::to_string(std::min(count.posed, 3)) + " posed)");
  const auto lastRead = at("Reading scan.ns: frame 36 of 36 (" + std::to_string(count.posed) + " posed)");
  const auto building = at(std::string(kBuildingVolumeText));
  const auto making = at(std::string(kMakingMeshText));
  // The mesh's line gives its size in millimetres after its triangles.
  const std::string meshLine = withModelSize(meshText(triangles), window->meshView()->root,
                                                 configuredModelUnits(getRoot()).cellMillimetres);
  EXPECT_TRUE(meshLine.ends_with(" mm")) << meshLine;
  const auto mesh = at(meshLine);
  const std::string seen = ::testing::PrintToString(lines);
  EXPECT_LT(reading, lastRead) << seen;
  EXPECT_LT(lastRead, building) << seen;
  EXPECT_LT(building, making) << seen;
  EXPECT_LT(making, mesh) << seen;
  EXPECT_LT(mesh, static_cast<std::ptrdiff_t>(lines.size())) << seen;
  EXPECT_EQ(status.line(), meshLine);
  EXPECT_FALSE(status.isError());
  // The strip across the bottom, in its own colour with the text on it.
  frame();
  const int strip = stripColour(kStatusColour);
  EXPECT_GT(strip, window->width() * kStatusStripHeight / 2);
  EXPECT_LT(strip, window->width() * kStatusStripHeight);
  EXPECT_GT(stripColour(Rgb{255, 255, 255}), 100);
}

TEST_F(StatusLineTest, AnnouncedProgressShowsWithItsPercent) {
  open(builtinTree());
  progressTitle("Building volume");
  progressValue(0.4f);
  EXPECT_EQ(window->status().line(), "Building volume: 40 %");
  frame();
  // The part done is drawn in its own colour over 40 % of the strip.
  const int done = stripColour(kStatusDoneColour);
  EXPECT_GT(done, window->width() * kStatusStripHeight * 30 / 100);
  EXPECT_LE(done, window->width() * kStatusStripHeight * 40 / 100);
}

TEST_F(StatusLineTest, AMissingInputFileIsNamedInTheStatusLine) {
  appSettings().inputPath = "/nonexistent/scan.ns";
  open(builtinTree());
  drainQueue();
  const StatusModel& status = window->status();
  EXPECT_TRUE(status.isError());
  EXPECT_EQ(status.line().rfind("Cannot read /nonexistent/scan.ns: ", 0), 0u) << status.line();
  EXPECT_NE(out.str().find("read error"), std::string::npos);  // the terminal line stays
  frame();
  EXPECT_GT(stripColour(kStatusErrorColour), window->width() * kStatusStripHeight / 2);
  EXPECT_EQ(stripColour(kStatusColour), 0);
}

TEST_F(StatusLineTest, ButtonsWithNothingToActOnSaySo) {
  open(builtinTree());
  drainQueue();
  struct Case {
    const char* button;
    std::string_view words;
  };
  for (const Case& c : {Case{"panel/image/bp", kNothingToBuildText}, Case{"panel/mesh/Make", kNothingToMeshText}}) {
    window->status().show("");
    click(c.button);
    drainQueue();
    EXPECT_EQ(window->status().line(), c.words) << c.button;
    EXPECT_TRUE(window->status().isError()) << c.button;
  }
}

// The volume is not built while frames stream in: that is no failure, and
// the stream's line stays.
TEST_F(StatusLineTest, BuildingWhileAStreamRunsKeepsTheStreamsLine) {
  openWithScan(36, builtinTree());
  ASSERT_TRUE(handleUntil([&] { return window->session()->storage().storedFrames() >= 4; })) << out.str();
  click("panel/image/bp");
  ASSERT_TRUE(handleUntil([&] { return window->events().queue.empty() || !intake().readingFile() ||
                                       window->events().queue.front().child("eventType").rInt() == EVENT_BP; }));
  ASSERT_TRUE(intake().readingFile());
  window->handleQueuedEvent();  // EVENT_BP, refused while the stream runs
  EXPECT_FALSE(window->status().isError());
  EXPECT_EQ(window->status().line().rfind("Reading scan.ns: frame ", 0), 0u) << window->status().line();
}

TEST_F(StatusLineTest, ACameraThatCannotBeOpenedIsNamed) {
  ::setenv("QUOREL_CAPTURE_FORMAT", "video4linux2", 1);
  ::setenv("QUOREL_CAPTURE_DEVICE", "/nonexistent/video9", 1);
  open(builtinTree());
  drainQueue();
  click("panel/capture/Capture");
  drainQueue();
  ::unsetenv("QUOREL_CAPTURE_FORMAT");
  ::unsetenv("QUOREL_CAPTURE_DEVICE");
  EXPECT_TRUE(window->status().isError());
  EXPECT_EQ(window->status().line().rfind("No camera: cannot open /nonexistent/video9 (", 0), 0u)
      << window->status().line();
  EXPECT_TRUE(window->nothingLoaded());
}

// A camera (a synthetic scan's video as the capture device): its frames and
// the frames the board was found in, and the ring while it runs.
TEST_F(StatusLineTest, TheCameraCountsItsFramesAndThoseWithTheBoard) {
  ASSERT_EQ(runTool(dir, "synth -frames 12 -size 320x240 " + dir.file("scan.y4m")).status, 0);
  ASSERT_TRUE(captureFrames("", dir.file("scan.y4m"), 8)) << out.str();
  ASSERT_TRUE(intake().capturing());
  const StreamCount& count = intake().count();
  EXPECT_GT(count.posed, 0);
  EXPECT_EQ(window->status().line(), cameraText(count));
  EXPECT_EQ(window->status().line().rfind("Camera: 8 frames, board found in ", 0), 0u) << window->status().line();
  frame();
  EXPECT_GT(frameColour(kRingEmptyColour), 1000);
}

// A camera that never saw the board, stopped: the line says so with its
// count, not that nothing was scanned.
TEST_F(StatusLineTest, ACaptureWithoutTheBoardSaysNoFrameCouldBeUsed) {
  ASSERT_TRUE(captureFrames("lavfi", "testsrc2=size=320x240:rate=30", 8)) << out.str();
  key(27);  // Esc: Stop
  drainQueue();
  ASSERT_FALSE(intake().capturing());
  const StreamCount count = intake().count();
  EXPECT_EQ(count.posed, 0);
  EXPECT_TRUE(window->status().isError());
  EXPECT_EQ(window->status().line(), noFrameUsedText(count));
  EXPECT_NE(window->status().line(), kNothingToBuildText);
}

// The ring's segments as drawn in `rgb` (bottom row first): checked is
// every bin not under the camera's mark, matched those in the colour of
// their fill, seen and empty the checked ones with and without a frame.
struct RingCheck {
  int checked = 0, matched = 0, seen = 0, empty = 0;
};

RingCheck checkRing(const std::vector<uint8_t>& rgb, int width, const RingPlacement& ring, const AngleBins& bins) {
  RingCheck check;
  for (int32_t b = 0; b < kAngleBinCount; ++b) {
    const Imath::V2f p = ringPoint(ring, static_cast<float>(b) + 0.5f, (ring.inner + ring.outer) / 2);
    const uint8_t* pixel = &rgb[(static_cast<std::size_t>(p.y) * width + static_cast<std::size_t>(p.x)) * 3];
    if (isColour(pixel, kRingCameraColour)) continue;  // the camera's mark
    ++check.checked;
    const BinFill fill = fillOf(static_cast<int32_t>(bins[b].size()));
    const Rgb expected = fill == BinFill::Empty ? kRingEmptyColour : fill == BinFill::Full ? kRingFullColour : kRingPartialColour;
    check.matched += isColour(pixel, expected) ? 1 : 0;
    (fill == BinFill::Empty ? check.empty : check.seen) += 1;
  }
  return check;
}

// The ring's segments are the store's bins: each is drawn in the colour of
// its fill, mid-stream, and so they stay once the stream has ended, through
// the build and beside the mesh, until the next stream starts.
TEST_F(StatusLineTest, TheCoverageRingShowsTheStoresBinsUntilTheNextStream) {
  openWithScan(36, smallScanConfig());
  ASSERT_TRUE(handleUntil([&] { return window->session()->storage().storedFrames() >= 12; })) << out.str();
  ASSERT_TRUE(intake().readingFile());
  frame();
  const std::optional<RingPlacement> ring = ringPlacement(window->width(), window->height(), kStatusStripHeight);
  ASSERT_TRUE(ring.has_value());
  const RingCheck streaming = checkRing(readFrame(), window->width(), *ring, intake().bins());
  EXPECT_GT(streaming.checked, kAngleBinCount - 4);
  EXPECT_EQ(streaming.matched, streaming.checked);
  EXPECT_GE(streaming.seen, 10);   // the frames read so far, each from its own side
  EXPECT_GT(streaming.empty, 200);  // most of the turn is still to come

  // The stream's end, then the build, the mesh pass and the mesh on view.
  ASSERT_TRUE(handleUntil([&] { return !intake().readingFile(); }));
  frame();
  const RingCheck building = checkRing(readFrame(), window->width(), *ring, intake().bins());
  EXPECT_EQ(building.checked, kAngleBinCount);  // no camera mark once the stream has ended
  EXPECT_EQ(building.matched, building.checked);
  EXPECT_GT(building.seen, streaming.seen);  // the rest of the turn
  drainQueue();
  ASSERT_GT(triangleCount(window->meshView()->root), 0) << out.str();
  frame();
  const RingCheck meshShown = checkRing(readFrame(), window->width(), *ring, intake().bins());
  EXPECT_EQ(meshShown.matched, kAngleBinCount);
  EXPECT_EQ(meshShown.seen, building.seen);

  // A new stream (the file read again) empties the bins, and the ring follows.
  window->queueEvent(EVENT_READ);
  ASSERT_TRUE(handleUntil([&] { return intake().count().frames > 0 && intake().count().frames <= 4; })) << out.str();
  frame();
  const RingCheck next = checkRing(readFrame(), window->width(), *ring, intake().bins());
  EXPECT_EQ(next.matched, next.checked);
  EXPECT_LE(next.seen, 4);
  EXPECT_GT(next.empty, kAngleBinCount - 8);
}

}  // namespace

}  // namespace quorel
