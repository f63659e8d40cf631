// quorel -in STREAM: a saved frame stream is read four frames per idle
// call, the volume is built at its end and the mesh made and shown; at a
// debug level the untextured mesh is also written as "debug.obj".

#include <cstdlib>
#include <string>

#include "app/app_settings.h"
#include "app/ui/ui_context.h"
#include "mesh/view/mesh_view.h"
#include "quorel/settings.h"
#include "scan/store/image_storage.h"
#include "support/temp_dir.h"
#include "tools/run_tool.h"
#include "window_fixture.h"

namespace {

// Pixels that differ by more than a little between two frames.
int changedPixels(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  int n = 0;
  for (std::size_t i = 0; i + 2 < a.size() && i + 2 < b.size(); i += 3)
    n += std::abs(a[i] - b[i]) + std::abs(a[i + 1] - b[i + 1]) + std::abs(a[i + 2] - b[i + 2]) > 30 ? 1 : 0;
  return n;
}

// The built-in configuration with the mesh threshold of a small scan (36
// frames fill a seventh of the angle bins of a full one).
pnt smallScanConfig() {
  pnt config = builtinTree();
  config.child("mesh").child("mesh_thresh").child("value").rFloat() = 62;
  return config;
}

TEST_F(WindowTest, AFrameStreamEndsInAShownMeshAndADebugObj) {
  TempDir dir;
  ASSERT_EQ(runTool(dir, "synth -frames 36 " + dir.file("scan.ns")).status, 0);
  const WorkIn inTestFolder(dir.path());  // "debug.obj" goes to the working directory
  appSettings().inputPath = dir.file("scan.ns");
  setDebugLevel(1);
  ::setenv("QUOREL_FINISH_SCAN", dir.file("scan.3ds").c_str(), 1);
  open(smallScanConfig());
  ::unsetenv("QUOREL_FINISH_SCAN");
  drainQueue();  // the stream, the volume build and the mesh pass
  setDebugLevel(0);
  ASSERT_GT(window->session()->storage().storedFrames(), 30) << out.str();
  EXPECT_FLOAT_EQ(getRoot().child("image").child("image").child("max").rFloat(),
                  static_cast<float>(window->session()->storage().storedFrames()));
  ASSERT_TRUE(window->session()->storage().result().has("meshes")) << out.str();
  EXPECT_TRUE(window->meshView()->root.sameHolder(window->session()->storage().result()));
  EXPECT_NE(readWholeFile(dir.file("debug.obj")).find("\nf "), std::string::npos);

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
  const WorkIn inTestFolder(dir.path());  // "res.ns" and "debug.obj" land here
  appSettings().inputPath = dir.file("scan.ns");
  setDebugLevel(1);
  open(builtinTree());
  drainQueue();
  ASSERT_GT(window->session()->storage().storedFrames(), 0) << out.str();
  frame();
  frame();
  setDebugLevel(0);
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

TEST_F(WindowTest, AStreamThatCannotBeReadIsReported) {
  appSettings().inputPath = "/nonexistent/scan.ns";
  open(builtinTree());
  drainQueue();
  EXPECT_NE(out.str().find("read error"), std::string::npos) << out.str();
  EXPECT_EQ(window->session()->storage().storedFrames(), 0);
}

}  // namespace
