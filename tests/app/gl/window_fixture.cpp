/*
 * Implements the WindowTest fixture declared in window_fixture.h. SetUp skips without an X
 * display, then installs the handle table and resets the app settings and debug level. open
 * installs a configuration as the root, builds an AppWindow that reports into `out`, and waits for
 * its start size. The input helpers hand nodes built as the GLUT callbacks build them to
 * dispatchEvent, and frame dispatches one EVENT_DISPLAY. Every helper uses `window`, so open has
 * to run first; TearDown destroys the window before it clears the handle table.
 */
#include "window_fixture.h"

#include <GL/freeglut.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "app/app_settings.h"
#include "app/builtin_config.h"
#include "app/events/event_codes.h"
#include "app/events/event_node.h"
#include "app/ui/ui_context.h"
#include "app/window/glut_callbacks.h"
#include "app/window/start_size.h"
#include "quorel/gpu_readback.h"
#include "quorel/settings.h"
#include "tools/run_tool.h"

namespace quorel {

pnt builtinTree() { return builtinConfig(); }

pnt smallScanConfig() {
  pnt config = builtinTree();
  config.child("mesh").child("mesh_thresh").child("value").rFloat() = 62;
  return config;
}

void WindowTest::SetUp() {
  const char* display = std::getenv("DISPLAY");
  // GTEST_SKIP leaves SetUp before any handles are set, and the test body does not run.
  if (display == nullptr || *display == '\0') GTEST_SKIP() << "no X display: run the GL tests under xvfb-run";
  set_handles(&table);
  // Settings and debug level start fresh, so an input path or debug level left by an earlier test
  // does not carry over.
  appSettings() = AppSettings{};
  setDebugLevel(0);
}

void WindowTest::open(pnt config) {
  // The configuration becomes the root before the window is built, so setUp reads this tree.
  getRoot() = config;
  window = std::make_unique<AppWindow>(out);
  window->setUp();
  // The resize to 1280 x 960 (less on a smaller screen) arrives through
  // the window system.
  const Imath::V2i size = startWindowSizeOfScreen();
  waitForSize(size.x, size.y);
}

void WindowTest::openOn(const std::string& input, pnt config) {
  appSettings().inputPath = input;
  open(config);
  drainQueue();
  // Cleared after the queue is handled, so a later open in the same test does not load the input
  // again.
  appSettings().inputPath.clear();
}

void WindowTest::resize(int width, int height) {
  glutReshapeWindow(width, height);
  waitForSize(width, height);
}

void WindowTest::waitForSize(int width, int height) {
  // At most 500 rounds of one event pass and a 2 ms sleep; the loop stops as soon as both sides
  // match, and the assertions below fail if they never do.
  for (int i = 0; i < 500 && (window->width() != width || window->height() != height); ++i) {
    glutMainLoopEvent();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_EQ(window->width(), width);
  ASSERT_EQ(window->height(), height);
  // Two frames: the first measures the panels, the second places them.
  frame();
  frame();
}

void WindowTest::TearDown() {
  // The window is destroyed while the handle table is still set; only then are the handles
  // cleared.
  window.reset();
  set_handles(nullptr);
  appSettings() = AppSettings{};
  setDebugLevel(0);
}

void WindowTest::frame() { window->dispatchEvent(makeEvent(EVENT_DISPLAY)); }

std::pair<int, int> WindowTest::centreOf(const std::string& path) {
  const auto box = window->ui()->widgetBox(path);
  EXPECT_TRUE(box.has_value()) << "no widget " << path;
  // With no widget, (-1, -1) comes back after the failed expectation, so click presses outside the
  // window rather than stopping.
  if (!box) return {-1, -1};
  const Imath::V2f centre = box->center();
  return {static_cast<int>(centre.x), static_cast<int>(centre.y)};
}

void WindowTest::press(int x, int y, int mod) { window->dispatchEvent(mouseNode(GLUT_LEFT_BUTTON, GLUT_DOWN, x, y, mod)); }
void WindowTest::release(int x, int y, int mod) { window->dispatchEvent(mouseNode(GLUT_LEFT_BUTTON, GLUT_UP, x, y, mod)); }
void WindowTest::drag(int x, int y) { window->dispatchEvent(motionNode(x, y)); }
void WindowTest::key(unsigned char k) { window->dispatchEvent(keyboardNode(k, 0, 0, 0)); }
void WindowTest::specialKey(int k) { window->dispatchEvent(specialKeyNode(k, 0, 0, 0)); }

void WindowTest::click(const std::string& path) {
  const auto [x, y] = centreOf(path);
  press(x, y);
  release(x, y);
  frame();
}

void WindowTest::drainQueue() {
  // handleQueuedEvent returns false once the queue is empty; nodes queued while handling are
  // handled in the same loop.
  while (window->handleQueuedEvent()) {
  }
}

void WindowTest::quitThroughTheMenu() {
  click("menu/File");
  frame();
  click("menu/File/Quit");
  drainQueue();
}

std::vector<std::string> WindowTest::queuedButtons() const {
  std::vector<std::string> names;
  for (const pnt& node : window->events().queue)
    if (node.child("eventType").rInt() == EVENT_BUTTON) names.push_back(node.child("name").rString());
  return names;
}

std::vector<uint8_t> WindowTest::readFrame() {
  // Draws without a buffer swap, so the read gets this frame.
  window->renderFrame();
  return readFramebufferRgb(window->width(), window->height());
}

std::vector<uint8_t> WindowTest::readScene() {
  // Full viewport and a black clear, so pixels the scene does not draw read as zero.
  glViewport(0, 0, window->width(), window->height());
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  window->drawScene();
  return readFramebufferRgb(window->width(), window->height());
}

void WindowTest::expectSceneFollowsTrackball() {
  const ViewTransform& drawn = window->view().transform;
  const ViewTransform ball = window->trackball().viewTransform();
  EXPECT_EQ(drawn.translation, ball.translation);
  EXPECT_EQ(drawn.dolly, ball.dolly);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(drawn.rotation[i], ball.rotation[i]) << i;
}

void WindowTest::openWithSynthScan(const TempDir& dir, int frames, pnt config) {
  // A failed assertion returns here, and the window is then not opened.
  ASSERT_EQ(runTool(dir, "synth -frames " + std::to_string(frames) + " -size 320x240 " + dir.file("scan.ns")).status, 0);
  appSettings().inputPath = dir.file("scan.ns");
  open(std::move(config));
}

}  // namespace quorel
