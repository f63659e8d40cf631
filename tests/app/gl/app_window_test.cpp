#include <GL/freeglut.h>

#include <cmath>
#include <functional>
#include <limits>
#include <sstream>
#include <string>

#include "app/app_settings.h"
#include "app/events/event_codes.h"
#include "app/events/event_node.h"
#include "app/ui/ui_context.h"
#include "app/window/glut_callbacks.h"
#include "quorel/diag.h"
#include "quorel/settings.h"
#include "scan/pipeline/image_storage.h"
#include "window_fixture.h"
#include "x_window_query.h"

namespace quorel {

namespace {

// Lit pixels (any channel above 16) of a bottom-up RGB frame inside the
// strip of `strip` pixels along the window's edges.
int litPixelsInEdgeStrip(const std::vector<uint8_t>& rgb, int width, int height, int strip) {
  int lit = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      if (x >= strip && x < width - strip && y >= strip && y < height - strip) continue;
      const uint8_t* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
      if (p[0] > 16 || p[1] > 16 || p[2] > 16) ++lit;
    }
  return lit;
}

TEST_F(WindowTest, TheWindowIsTitledQuorelAt1280By960AndWaitsForItsFirstFrame) {
  open(builtinTree());
  const XWindowFound found = findXWindow("quorel");
  EXPECT_TRUE(found.found);
  EXPECT_EQ(found.width, 1280);
  EXPECT_EQ(found.height, 960);
  // The start-up EVENT_READ was queued and waits for nothing more now; it
  // queues one EVENT_CONT, which queues nothing without a frame source.
  EXPECT_TRUE(window->events().displayed);
  EXPECT_TRUE(window->handleQueuedEvent());
  EXPECT_EQ(window->events().queue.size(), 1u);
  EXPECT_TRUE(window->handleQueuedEvent());
  EXPECT_TRUE(window->events().queue.empty());
  EXPECT_EQ(out.str(), "");
}

TEST_F(WindowTest, APanelButtonQueuesItsEventAndTheMenuOpensAndCloses) {
  open(builtinTree());
  drainQueue();
  click("panel/capture/Stop");
  EXPECT_EQ(queuedButtons(), (std::vector<std::string>{"Stop"}));
  drainQueue();
  EXPECT_TRUE(queuedButtons().empty());
  // Handled with nothing running: no stop is kept to cut the next stream short.
  EXPECT_FALSE(window->stopRequested());

  // Entries show only while their header is open; the header and the entry
  // "help" are two widgets.
  EXPECT_FALSE(window->ui()->widgetBox("menu/help/help").has_value());
  click("menu/help");
  EXPECT_EQ(window->openMenu(), 2);
  frame();
  ASSERT_TRUE(window->ui()->widgetBox("menu/help/help").has_value());
  EXPECT_FALSE(window->ui()->widgetBox("menu/File/Quit").has_value());
  click("menu/help/help");
  EXPECT_EQ(window->openMenu(), 0);
  EXPECT_EQ(queuedButtons(), (std::vector<std::string>{"help"}));
  EXPECT_FALSE(window->helpShown());
  drainQueue();  // the next idle call
  EXPECT_TRUE(window->helpShown());

  // Any key hides the help; a second click on an open header closes it.
  key('x');
  EXPECT_FALSE(window->helpShown());
  frame();
  click("menu/File");
  EXPECT_EQ(window->openMenu(), 1);
  frame();
  click("menu/File");
  EXPECT_EQ(window->openMenu(), 0);
  // "Quit" ends the main loop on the next idle call.
  click("menu/File");
  frame();
  click("menu/File/Quit");
  EXPECT_EQ(queuedButtons(), (std::vector<std::string>{"quit"}));
  EXPECT_FALSE(window->quitRequested());
  drainQueue();
  EXPECT_TRUE(window->quitRequested());
}

// A file with only its menu: the menu bar without panels, and a scan at the
// built-in cube size, said once however often the size is read.
TEST_F(WindowTest, AMenuOnlyConfigurationShowsItsMenuBarAndScansAtTheBuiltInCubeSize) {
  pnt menuOnly = pnt::make(tNameSpace);
  menuOnly.rNs().insert("menu", tNameSpaceArray, builtinTree().child("menu"));
  std::ostringstream said;
  {
    DiagRedirect capture(said);
    open(menuOnly);
    drainQueue();
    frame();
    frame();
  }
  ASSERT_TRUE(window->session());
  EXPECT_EQ(window->session()->storage().cube().sizeX, 6.5f);
  EXPECT_TRUE(window->ui()->widgetBox("menu/File").has_value());
  EXPECT_FALSE(window->ui()->widgetBox("panel/image/cube_size").has_value());
  const std::string text = said.str();
  const std::string notice = "no \"image\"/\"cube_size\"/\"value\" in the configuration";
  ASSERT_NE(text.find(notice), std::string::npos) << text;
  EXPECT_EQ(text.find(notice, text.find(notice) + 1), std::string::npos) << text;
  EXPECT_EQ(out.str(), "");
}

TEST_F(WindowTest, DraggingASliderChangesTheTreeAndDispatchesItsEventButNotTheView) {
  open(builtinTree());
  const pnt slider = getRoot().child("image").child("cube_size");
  const float before = slider.child("value").rFloat();
  const Imath::Quatf rotation = window->trackball().rotation;
  const auto box = window->ui()->widgetBox("panel/image/cube_size");
  ASSERT_TRUE(box.has_value());
  const int y = static_cast<int>(box->center().y);
  std::ostringstream events;
  {
    DiagRedirect capture(events);
    setDebugLevel(6);  // every dispatched event is dumped
    press(static_cast<int>(box->min.x) + 4, y);
    drag(static_cast<int>(box->max.x) - 4, y);
    frame();
    release(static_cast<int>(box->max.x) - 4, y);
    frame();
    setDebugLevel(0);
  }
  const float after = slider.child("value").rFloat();
  EXPECT_GT(after, before);
  EXPECT_NEAR(after, 10.0f, 0.2f);  // dragged to the right end
  EXPECT_NE(events.str().find("event::eventName <tString> = EVENT_SLIDER"), std::string::npos);
  EXPECT_NE(events.str().find("event::name <tString> = cube_size"), std::string::npos);
  // A press on a widget never reaches the trackball.
  EXPECT_EQ(window->trackball().rotation, rotation);

  // The same drag on the empty scene turns the view.
  press(400, 600);
  drag(500, 600);
  release(500, 600);
  EXPECT_NE(window->trackball().rotation, rotation);
}

// The view's Scale spans 0.1 to 40 on a logarithmic slider: a press on it
// jumped the scale to the pointer (3 to 40 on a short drag). It now moves
// from where it stood by at most 1 % a pixel dragged.
TEST_F(WindowTest, TheScaleSliderMovesByTheDragInFineSteps) {
  open(builtinTree());
  const pnt scale = getRoot().child("view").child("Scale").child("value");
  const auto box = window->ui()->widgetBox("panel/view/Scale");
  ASSERT_TRUE(box.has_value());
  const int y = static_cast<int>(box->center().y);
  const int right = static_cast<int>(box->max.x) - 4;
  const int middle = static_cast<int>(box->center().x);
  const auto dragBy = [&](int from, int by) {
    press(from, y);
    drag(from + by, y);
    frame();
    release(from + by, y);
    frame();
  };
  dragBy(right, 0);  // a press at the far end
  EXPECT_EQ(scale.rFloat(), 3.0f);
  dragBy(middle, 40);
  EXPECT_NEAR(scale.rFloat(), 3.0f * std::pow(1.01f, 40.0f), 0.05f);
  dragBy(middle, -40);
  EXPECT_NEAR(scale.rFloat(), 3.0f, 0.05f);
  dragBy(middle, 700);  // beyond the slider: up to its maximum, no further
  EXPECT_EQ(scale.rFloat(), 40.0f);
  EXPECT_EQ(out.str(), "");
}

// One malformed entry used to blank the window (no menu bar, no panels, no
// Quit) and was reported every frame without its name: it is skipped, named
// once, and everything else is drawn and works.
TEST_F(WindowTest, AMalformedWidgetIsNamedOnceAndEverythingElseIsDrawn) {
  const auto withoutType = [](const pnt& config) {
    pnt broken = pnt::make(tNameSpace);
    broken.addString("cap", "no type");
    config.child("image").addNameSpace("broken", broken.rNs());
  };
  const auto emptyListBox = [](const pnt& config) {
    config.child("view").rNs().erase("solid");
    config.child("view").rNs().insert("solid", tNameSpaceArray, pnt::make(tNameSpaceArray));
  };
  const auto intSpin = [](const pnt& config) {
    pnt spin = pnt::make(tNameSpace);
    spin.addString("type", "spin");
    spin.addInt("value", 3);
    config.child("mesh").addNameSpace("spin_field", spin.rNs());
  };
  const auto intCubeSize = [](const pnt& config) {
    const pnt slider = config.child("image").child("cube_size");
    slider.rNs().erase("value");
    slider.addInt("value", 7);
  };
  const struct {
    std::function<void(const pnt&)> breakConfig;
    std::string report;
  } cases[] = {
      {withoutType, "[type] not found (entry \"image/broken\")"},
      {emptyListBox, "[0] not found (entry \"view/solid\")"},
      {intSpin, "key \"value\" is a 32-bit integer, expected a 32-bit float (entry \"mesh/spin_field\")"},
      {intCubeSize, "key \"value\" is a 32-bit integer, expected a 32-bit float (entry \"image/cube_size\")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.report);
    window.reset();
    out.str("");
    pnt config = builtinTree();
    c.breakConfig(config);
    std::ostringstream said;  // the scan settings' own notices
    const DiagRedirect capture(said);
    open(config);
    frame();
    frame();
    // Named once, with the entry's path, and nothing else reported.
    const std::string text = out.str();
    ASSERT_NE(text.find(c.report), std::string::npos) << text;
    EXPECT_EQ(text.find("\n catch \n"), text.rfind("\n catch \n")) << text;
    EXPECT_EQ(text.find(c.report), text.rfind(c.report)) << text;
    // The menu bar and every other panel are drawn.
    for (const char* widget : {"menu/File", "menu/help", "panel/capture/Capture", "panel/image/bp",
                               "panel/image/image", "panel/mesh/Make", "panel/mesh/mesh_thresh", "panel/view/Scale"})
      EXPECT_TRUE(window->ui()->widgetBox(widget).has_value()) << widget;
    // Frames still count: the queued EVENT_READ is handled, and keys act.
    EXPECT_TRUE(window->events().displayed);
    EXPECT_TRUE(window->handleQueuedEvent());
    specialKey(GLUT_KEY_F1);
    EXPECT_TRUE(window->helpShown());
    frame();
    key('q');  // hides the help
    EXPECT_FALSE(window->helpShown());
    frame();
    // Quit is reachable through the menu.
    quitThroughTheMenu();
    EXPECT_TRUE(window->quitRequested());
    EXPECT_EQ(out.str().find(c.report), out.str().rfind(c.report));
  }
}

TEST_F(WindowTest, TheBorderWidthInsetsTheWidgets) {
  constexpr int kStrip = 18;
  int lit[2] = {0, 0};
  for (const int border : {0, 20}) {
    appSettings().borderWidth = border;
    open(builtinTree());
    frame();
    lit[border == 0 ? 0 : 1] = litPixelsInEdgeStrip(readFrame(), window->width(), window->height(), kStrip);
    window.reset();
  }
  EXPECT_GT(lit[0], 500);  // menu and panels reach the edges
  EXPECT_EQ(lit[1], 0);
}

TEST_F(WindowTest, KeysTypedIntoALineEditAreTextNotCommands) {
  pnt config = builtinTree();
  pnt spin = pnt::make(tNameSpace);
  spin.addString("type", "spin");
  spin.addFloat("value", 1.5f);
  config.child("mesh").addNameSpace("spin_field", spin.rNs());
  open(config);
  const pnt value = getRoot().child("mesh").child("spin_field").child("value");
  click("panel/mesh/spin_field");
  frame();
  ASSERT_TRUE(window->ui()->editingText());
  // Select the text, then type: "q" and "w" stay in the field.
  for (const unsigned char k : {'q', 'w'}) key(k);
  EXPECT_FALSE(window->quitRequested());
  EXPECT_EQ(window->polygonMode(), 0);
  EXPECT_EQ(value.rFloat(), 1.5f);  // not a number: nothing stored
  // Numbers are stored: clear the field and type one.
  for (int i = 0; i < 20; ++i) key(8);
  for (int i = 0; i < 20; ++i) window->dispatchEvent(specialKeyNode(GLUT_KEY_RIGHT, 0, 0, 0));
  for (int i = 0; i < 20; ++i) key(8);
  for (const unsigned char k : {'4', '2'}) key(k);
  EXPECT_EQ(value.rFloat(), 42.0f);
  // Outside the field the keys act again.
  press(400, 600);
  release(400, 600);
  frame();
  EXPECT_FALSE(window->ui()->editingText());
  key('w');
  EXPECT_EQ(window->polygonMode(), 1);
  EXPECT_EQ(getRoot().child("view").child("solid").item(0).child("case").rInt(), 1);
  key('q');
  EXPECT_TRUE(window->quitRequested());
}

TEST_F(WindowTest, UpDownAndTheWheelMoveTheFrameSlider) {
  open(builtinTree());
  const pnt value = getRoot().child("image").child("image").child("value");
  specialKey(GLUT_KEY_UP);
  specialKey(GLUT_KEY_PAGE_UP);
  EXPECT_EQ(value.rFloat(), 2.0f);
  window->dispatchEvent(mouseNode(4, GLUT_DOWN, 10, 10, 0));  // a wheel notch down
  EXPECT_EQ(value.rFloat(), 1.0f);
  window->dispatchEvent(mouseNode(4, GLUT_UP, 10, 10, 0));  // its release is a button event: nothing
  specialKey(GLUT_KEY_DOWN);
  specialKey(GLUT_KEY_DOWN);
  EXPECT_EQ(value.rFloat(), -1.0f);  // not limited here
  EXPECT_EQ(out.str(), "");
}

TEST_F(WindowTest, OnlyTheThreePolygonModesAreTakenFromTheModeListBox) {
  open(builtinTree());
  // A configuration file's list box may offer more items than modes.
  for (const int32_t selection : {2, 3, -1, 7, std::numeric_limits<int32_t>::max()}) {
    pnt node = makeNamedEvent(EVENT_CASE, "solid");
    addIntField(node, "case", selection);
    window->dispatchEvent(node);
    EXPECT_EQ(window->polygonMode(), 2) << selection;
  }
  key('w');  // cycles on from a valid mode
  EXPECT_EQ(window->polygonMode(), 0);
  EXPECT_EQ(out.str(), "");
}

// The scene draws with the view state the handlers keep: trackball drags,
// keys and reshapes show in it at once.
TEST_F(WindowTest, TheSceneDrawsWithTheViewStateTheHandlersKeep) {
  open(builtinTree());
  drainQueue();
  expectSceneFollowsTrackball();
  EXPECT_EQ(window->view().transform.dolly, Imath::V3f(0.0f, 0.0f, -130.0f));
  const Imath::V3f startTranslation = window->view().transform.translation;
  const float startW = window->view().transform.rotation[3];

  press(400, 600);  // left drag: turns
  drag(500, 600);
  release(500, 600);
  EXPECT_NE(window->view().transform.rotation[3], startW);
  expectSceneFollowsTrackball();
  press(400, 600, GLUT_ACTIVE_CTRL);  // Ctrl + left drag: moves
  drag(500, 650);
  release(500, 650, GLUT_ACTIVE_CTRL);
  EXPECT_NE(window->view().transform.translation, startTranslation);
  expectSceneFollowsTrackball();

  EXPECT_FALSE(window->view().anaglyph);
  key('g');
  EXPECT_TRUE(window->view().anaglyph);
  key('w');
  EXPECT_EQ(window->view().polygonMode, 1);
  window->dispatchEvent(reshapeNode(640, 480));
  EXPECT_EQ(window->view().width, 640);
  EXPECT_EQ(window->view().height, 480);
  EXPECT_EQ(out.str(), "");
}

}  // namespace

}  // namespace quorel

namespace quorel {

// F (or C) goes full screen and back to the size the window had.
TEST_F(WindowTest, FullScreenAndBackToTheSizeBefore) {
  open(builtinTree());
  const int width = window->width(), height = window->height();
  key('F');
  waitForSize(glutGet(GLUT_SCREEN_WIDTH), glutGet(GLUT_SCREEN_HEIGHT));
  key('c');
  waitForSize(width, height);
}

}  // namespace quorel
