// quorel -in STREAM: a saved frame stream is read four frames per idle
// call, the volume is built at its end and the mesh made and shown; at a
// debug level the untextured mesh is also written as "debug.obj", beside
// the output the user chose.

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/app_settings.h"
#include "app/program.h"
#include "app/events/event_codes.h"
#include "app/status/status_texts.h"
#include "app/ui/ui_context.h"
#include "mesh/view/mesh_view.h"
#include "quorel/settings.h"
#include "scan/pipeline/scan_session.h"
#include "scan/pipeline/image_storage.h"
#include "quorel/chain.h"
#include "support/intern_records.h"
#include "support/temp_dir.h"
#include "tools/run_tool.h"
#include "window_fixture.h"

namespace quorel {

namespace {

// Pixels that differ by more than a little between two frames.
int changedPixels(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  int n = 0;
  for (std::size_t i = 0; i + 2 < a.size() && i + 2 < b.size(); i += 3)
    n += std::abs(a[i] - b[i]) + std::abs(a[i + 1] - b[i + 1]) + std::abs(a[i + 2] - b[i + 2]) > 30 ? 1 : 0;
  return n;
}

TEST_F(WindowTest, AFrameStreamEndsInAShownMeshAndADebugObj) {
  TempDir dir, streams, working;
  ASSERT_EQ(runTool(streams, "synth -frames 36 " + streams.file("scan.ns")).status, 0);
  // "debug.obj" goes beside the mesh the scan saves: neither beside the
  // stream nor into the working folder.
  const WorkIn inWorkingFolder(working.path());
  appSettings().inputPath = streams.file("scan.ns");
  setDebugLevel(1);
  ::setenv("QUOREL_FINISH_SCAN", dir.file("scan.3ds").c_str(), 1);
  open(smallScanConfig());
  ::unsetenv("QUOREL_FINISH_SCAN");
  drainQueue();  // the stream, the volume build and the mesh pass
  setDebugLevel(0);
  ASSERT_GT(window->session()->storage().storedFrames(), 30) << out.str();
  EXPECT_FLOAT_EQ(getRoot().child("image").child("image").child("max").rFloat(),
                  static_cast<float>(window->session()->storage().storedFrames()));
  ASSERT_FALSE(window->session()->storage().result().empty()) << out.str();
  EXPECT_TRUE(showsMadeMesh(window->meshView()->root, window->session()->storage().result()));
  EXPECT_NE(readWholeFile(dir.file("debug.obj")).find("\nf "), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(dir.file("res.ns")));
  EXPECT_EQ(working.entryCount(), 0u);
  for (const char* name : {"debug.obj", "res.ns"}) EXPECT_FALSE(std::filesystem::exists(streams.file(name))) << name;

  frame();
  const std::vector<uint8_t> withMesh = readFrame();
  EXPECT_TRUE(window->quitRequested());  // QUOREL_FINISH_SCAN: saved, shown, done
  EXPECT_GT(readWholeFile(dir.file("scan.3ds")).size(), 1000u);
  EXPECT_GT(readWholeFile(dir.file("scan.3ds.jpg")).size(), 1000u);
  window->meshView()->releaseBuffersGuarded();  // the same view without the mesh
  frame();
  EXPECT_GT(changedPixels(withMesh, readFrame()), 5000);
}

// The camera view's passes bind frames on further texture units; left
// enabled there they textured the widgets, which showed as blank boxes at
// a debug level once frames were stored.
TEST_F(WindowTest, PanelsKeepTheirTextAtADebugLevelWithStoredFrames) {
  TempDir dir;
  ASSERT_EQ(runTool(dir, "synth -frames 8 -size 320x240 " + dir.file("scan.ns")).status, 0);
  // "res.ns" and "debug.obj" land beside the stream, not in the working folder.
  const TempDir working;
  const WorkIn inWorkingFolder(working.path());
  appSettings().inputPath = dir.file("scan.ns");
  setDebugLevel(1);
  open(builtinTree());
  drainQueue();
  ASSERT_GT(window->session()->storage().storedFrames(), 0) << out.str();
  frame();
  frame();
  setDebugLevel(0);
  EXPECT_TRUE(std::filesystem::exists(dir.file("res.ns")));
  EXPECT_EQ(working.entryCount(), 0u);
  const std::vector<uint8_t> rgb = readFrame();
  for (const char* button : {"panel/capture/Capture", "panel/mesh/Make", "menu/File"}) {
    const auto box = window->ui()->widgetBox(button);
    ASSERT_TRUE(box.has_value()) << button;
    // The caption's white strokes on the button's blue.
    int text = 0, blue = 0;
    for (int y = static_cast<int>(box->min.y); y < static_cast<int>(box->max.y); ++y)
      for (int x = static_cast<int>(box->min.x); x < static_cast<int>(box->max.x); ++x) {
        const uint8_t* p = &rgb[(static_cast<std::size_t>(window->height() - 1 - y) * window->width() + x) * 3];
        text += p[0] > 200 && p[1] > 200 && p[2] > 200 ? 1 : 0;
        blue += p[2] > p[0] + 40 ? 1 : 0;
      }
    EXPECT_GT(text, 20) << button;
    EXPECT_GT(blue, 100) << button;
  }
}

// Esc with nothing running left a stop behind, and the next stream read
// was cut before its header: "it holds no stream header".
TEST_F(WindowTest, EscWithNothingRunningDoesNotCutTheNextStream) {
  TempDir dir;
  ASSERT_EQ(runTool(dir, "synth -frames 8 -size 320x240 " + dir.file("scan.ns")).status, 0);
  open(builtinTree());
  drainQueue();
  key(27);
  EXPECT_FALSE(window->stopRequested());
  appSettings().inputPath = dir.file("scan.ns");
  window->queueEvent(EVENT_READ);
  drainQueue();
  EXPECT_EQ(out.str().find("no stream header"), std::string::npos) << out.str();
  EXPECT_EQ(window->session()->storage().intake().count().frames, 8) << out.str();
}

// While frames come in, a mesh pass would take the old volume, carve and
// texture it with the new frames: it is refused with a word, as the build.
TEST_F(WindowTest, AMeshPassIsRefusedWhileAStreamIsRead) {
  TempDir dir;
  ASSERT_EQ(runTool(dir, "synth -frames 36 " + dir.file("scan.ns")).status, 0);
  appSettings().inputPath = dir.file("scan.ns");
  open(smallScanConfig());
  drainQueue();
  ASSERT_FALSE(window->session()->storage().result().empty()) << out.str();
  const pnt firstMesh = window->meshView()->root;
  appSettings().inputPath = dir.file("scan.ns");
  window->queueEvent(EVENT_READ);
  window->handleQueuedEvent();  // the stream starts
  ASSERT_TRUE(window->session()->storage().intake().readingFile());
  key(13);  // Enter: "Make New mesh"
  EXPECT_NE(out.str().find(std::string(kFramesComingInText)), std::string::npos) << out.str();
  EXPECT_EQ(window->status().line(), std::string(kFramesComingInText));
  EXPECT_TRUE(window->meshView()->root.sameHolder(firstMesh)) << "the shown mesh stays";
  drainQueue();  // the stream ends, its own volume and mesh follow
  EXPECT_FALSE(window->meshView()->root.sameHolder(firstMesh));
}

TEST_F(WindowTest, AStreamThatCannotBeReadIsReported) {
  appSettings().inputPath = "/nonexistent/scan.ns";
  open(builtinTree());
  drainQueue();
  EXPECT_NE(out.str().find("read error"), std::string::npos) << out.str();
  EXPECT_EQ(window->session()->storage().storedFrames(), 0);
}

// A damaged model named as one is reported with its reader's message, not
// read as a frame stream that says only "No images Error".
TEST_F(WindowTest, ADamagedModelIsReportedByItsReader) {
  TempDir dir;
  const std::string path = dir.file("cut.3ds");
  {
    std::ofstream out(path, std::ios::binary);
    out << "MM\x40\x00\x00\x00\x02\x00\x0a\x00";  // a primary chunk cut short
  }
  appSettings().inputPath = path;
  open(builtinTree());
  drainQueue();
  EXPECT_NE(out.str().find(path + ": .3ds: "), std::string::npos) << out.str();
  EXPECT_EQ(out.str().find("No images Error"), std::string::npos) << out.str();
  EXPECT_EQ(window->session()->storage().storedFrames(), 0);
}

// A model that loads without part of itself says so on the status line.
TEST_F(WindowTest, WhatALoadLostIsOnTheStatusLine) {
  TempDir dir;
  const std::string path = dir.file("nan.obj");
  {
    std::ofstream out(path, std::ios::binary);
    out << "v 0 0 0\nv 1 0 0\nv 0 1 0\nv nan 0 0\nf 1 2 3\nf 1 2 4\n";
  }
  appSettings().inputPath = path;
  open(builtinTree());
  drainQueue();
  EXPECT_EQ(window->status().line(),
            "Loaded nan.obj: 1 triangle (lost: 1 triangle dropped: a corner's coordinates are not finite)")
      << out.str();
}

// A FIFO without a writer used to hold the window for good: it is refused
// with a message and the window goes on (its Quit still works).
TEST_F(WindowTest, AFifoAsInputIsRefusedAndTheWindowGoesOn) {
  TempDir dir;
  const std::string fifo = dir.file("scan.ns");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  appSettings().inputPath = fifo;
  open(builtinTree());
  drainQueue();
  EXPECT_NE(out.str().find("read error: " + fifo + ": not a regular file"), std::string::npos) << out.str();
  EXPECT_FALSE(window->session()->storage().busy());
  frame();
  quitThroughTheMenu();
  EXPECT_TRUE(window->quitRequested());
}

// A scripted scan (QUOREL_FINISH_SCAN) of a stream that stores no frame
// used to wait for ever: it ends with status 1, says why and saves nothing.
TEST(ScriptedScan, AStreamWithoutFramesEndsWithStatusOneAndNoFile) {
  TempDir dir;
  pnt header = makeMessage(InitMessage);
  header.addInt("dataX", 64);
  header.addInt("dataY", 48);
  pnt noise = makeMessage(DataMessage);
  cArray samples(tUshort, 64, 48, 1);
  for (int64_t i = 0; i < samples.count(); ++i) samples.as<uint16_t>()[i] = static_cast<uint16_t>((i * 7919) % 65536);
  noise.addArray("data", samples);
  pnt zeroHeader = makeMessage(InitMessage);
  zeroHeader.addInt("dataX", 0);
  zeroHeader.addInt("dataY", 0);
  writeStream(dir.file("empty.ns"), {});
  writeStream(dir.file("zero.ns"), {zeroHeader, makeMessage(EndMessage)});
  writeStream(dir.file("noise.ns"), {header, noise, noise, makeMessage(EndMessage)});
  const std::string noiseBytes = readWholeFile(dir.file("noise.ns"));
  {
    std::ofstream cut(dir.file("cut.ns"), std::ios::binary);
    cut.write(noiseBytes.data(), 16);
  }
  for (const char* name : {"empty.ns", "zero.ns", "noise.ns", "cut.ns"}) {
    const std::string mesh = dir.file(std::string(name) + ".obj");
    ::setenv("QUOREL_FINISH_SCAN", mesh.c_str(), 1);
    const std::string input = dir.file(name);
    const char* argv[] = {"quorel", "-c", "/nonexistent/config.txt", "-in", input.c_str()};
    std::ostringstream out, err;
    const int status = quorelMain(5, argv, out, err, runWindow);
    ::unsetenv("QUOREL_FINISH_SCAN");
    EXPECT_EQ(status, kExitFailure) << name;
    EXPECT_NE(out.str().find("QUOREL_FINISH_SCAN: "), std::string::npos) << name << out.str();
    EXPECT_FALSE(std::filesystem::exists(mesh)) << name;
  }
}

// A scripted scan whose save target cannot be written ends before the
// window opens and the input is read, with the save's message.
TEST(ScriptedScan, AnUnwritableTargetEndsTheRunAtOnce) {
  TempDir dir;
  writeStream(dir.file("empty.ns"), {});  // read, it would fail with another message
  const struct {
    std::string target, reason;
  } cases[] = {
      {dir.file("missing/scan.obj"), "No such file or directory"},
      {dir.path(), "not a regular file, not replaced"},
  };
  for (const auto& c : cases) {
    ::setenv("QUOREL_FINISH_SCAN", c.target.c_str(), 1);
    const std::string input = dir.file("empty.ns");
    const char* argv[] = {"quorel", "-c", "/nonexistent/config.txt", "-in", input.c_str()};
    std::ostringstream out, err;
    const int status = quorelMain(5, argv, out, err, runWindow);
    ::unsetenv("QUOREL_FINISH_SCAN");
    EXPECT_EQ(status, kExitFailure) << c.target;
    EXPECT_EQ(out.str(), "\n catch \nQUOREL_FINISH_SCAN: write error: " + c.target + ": " + c.reason);
  }
}

}  // namespace

}  // namespace quorel
