#pragma once
// A set-up application window for the GL tests: the registry, the
// configuration, AppWindow::setUp, and the window at its start size
// (1280 x 960 on a screen that has room for it).
// Input goes through the node builders of the GLUT callbacks and
// dispatchEvent, as the real callbacks do.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/window/app_window.h"
#include "mesh/triangle_mesh_tree.h"
#include "quorel/handles.h"
#include "quorel/tree.h"
#include "support/temp_dir.h"

namespace quorel {

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Sets up the window over `config` (the built-in tree by default).
  void open(pnt config);
  // Opens the window with "-in" naming `input` and handles the queue (the
  // file is loaded, a stream read through to its mesh).
  void openOn(const std::string& input, pnt config);
  // Resizes the window through the window system and waits for the
  // reshape, then draws two frames (the panels measured and placed).
  void resize(int width, int height);
  // Waits for the reshape to width x height, then draws two frames.
  void waitForSize(int width, int height);

  // One EVENT_DISPLAY, as the display callback dispatches it.
  void frame();
  // Press and release of the left button at the centre of the widget drawn
  // under `path` in the last pass, then a frame; fails the test when no
  // such widget was drawn.
  void click(const std::string& path);
  void press(int x, int y, int mod = 0);
  void release(int x, int y, int mod = 0);
  void drag(int x, int y);
  void key(unsigned char key);
  void specialKey(int key);
  // The centre of a widget of the last pass (the test fails without it).
  std::pair<int, int> centreOf(const std::string& path);
  // Handles every queued node.
  void drainQueue();
  // Handles queued nodes until `done` holds; false when the queue ran dry first.
  template <class Done>
  bool handleUntil(Done done) {
    while (!done())
      if (!window->handleQueuedEvent()) return false;
    return true;
  }
  // Makes a synthetic scan of `frames` 320 x 240 frames in `dir` with
  // quorel-tool, gives it as "-in" and opens the window over `config`.
  void openWithSynthScan(const TempDir& dir, int frames, pnt config);
  // "File", then "Quit", then the queue: the main loop is asked to end.
  void quitThroughTheMenu();
  // The names of the queued EVENT_BUTTON nodes, oldest first.
  std::vector<std::string> queuedButtons() const;
  // RGB of the frame drawn now (not swapped), bottom row first.
  std::vector<uint8_t> readFrame();
  // RGB of the 3-D scene alone (no widgets), bottom row first.
  std::vector<uint8_t> readScene();
  // The scene's view transform is the trackball's as it stands now.
  void expectSceneFollowsTrackball();

  HandleTable table;
  std::ostringstream out;  // catch reports
  std::unique_ptr<AppWindow> window;
};

// A deep copy of the built-in configuration.
pnt builtinTree();
// The built-in configuration with the mesh threshold of a small scan (36
// frames fill a seventh of the angle bins of a full one).
pnt smallScanConfig();

// The view's model is the mesh the scan made, with the normals the view
// works out to draw it.
inline bool showsMadeMesh(const pnt& viewRoot, const TriangleMesh& made) {
  TriangleMesh shown = meshOfRoot(viewRoot);
  shown.normals.clear();
  return shown == made;
}

}  // namespace quorel
