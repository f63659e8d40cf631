// The mesh as the window shows it: alone (the camera frame hidden),
// centred and filling the view; the zoom keys and Home; the frame slider's
// ends; the menu bar of a small window.

#include <GL/freeglut.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/app_settings.h"
#include "app/events/event_codes.h"
#include "app/events/event_node.h"
#include "app/scene/view_transform.h"
#include "app/ui/ui_context.h"
#include "app/window/glut_callbacks.h"
#include "mesh/io/model_saving.h"
#include "mesh/view/mesh_view.h"
#include "quorel/settings.h"
#include "scan/pipeline/image_storage.h"
#include "support/temp_dir.h"
#include "tools/model_samples/textured_sphere.h"
#include "tools/run_tool.h"
#include "window_fixture.h"

namespace quorel {

namespace {

// Pixels of a bottom-up RGB frame of `width` x `height` inside the box
// (window pixels, y down) that pass `test`.
int countPixels(const std::vector<uint8_t>& rgb, int width, int height, const Imath::Box2f& box,
                const std::function<bool(const uint8_t*)>& test) {
  int n = 0;
  for (int y = std::max(0, static_cast<int>(box.min.y)); y < std::min(height, static_cast<int>(box.max.y)); ++y)
    for (int x = std::max(0, static_cast<int>(box.min.x)); x < std::min(width, static_cast<int>(box.max.x)); ++x)
      n += test(&rgb[(static_cast<std::size_t>(height - 1 - y) * width + x) * 3]) ? 1 : 0;
  return n;
}

bool lit(const uint8_t* p) { return std::max({p[0], p[1], p[2]}) > 30; }

Imath::Box2f boxOf(float x0, float y0, float x1, float y1) { return Imath::Box2f(Imath::V2f(x0, y0), Imath::V2f(x1, y1)); }

// The rows (y down) holding a lit pixel in the columns x0 .. x1.
std::pair<int, int> litRows(const std::vector<uint8_t>& rgb, int width, int height, int x0, int x1) {
  int top = height, bottom = -1;
  for (int y = 0; y < height; ++y)
    if (countPixels(rgb, width, height, boxOf(x0, y, x1, y + 1), lit) > 0) {
      top = std::min(top, y);
      bottom = y;
    }
  return {top, bottom};
}

pnt sliderEvent(float value) {
  pnt node = makeNamedEvent(EVENT_SLIDER, "image");
  addValueField(node, value);
  return node;
}

float frameSliderValue() { return getRoot().child("image").child("image").child("value").rFloat(); }

// The wheel as GLUT reports it: button 3 up, 4 down.
void wheel(AppWindow& window, bool up, int mod) { window.dispatchEvent(mouseNode(up ? 3 : 4, GLUT_DOWN, 10, 10, mod)); }

TEST_F(WindowTest, AScanEndsInTheMeshAloneFillingTheMiddleOfTheView) {
  TempDir dir;
  ASSERT_EQ(runTool(dir, "synth -frames 36 " + dir.file("scan.ns")).status, 0);
  pnt config = builtinTree();
  config.child("mesh").child("mesh_thresh").child("value").rFloat() = 62;  // a small scan's threshold
  openOn(dir.file("scan.ns"), config);  // the stream, the volume build and the mesh pass
  ASSERT_TRUE(window->meshView()->root.has("meshes")) << out.str();
  const int w = window->width(), h = window->height();

  // The mesh alone: the camera frame, which filled the window with the
  // page and the real object, is hidden.
  EXPECT_FALSE(window->view().cameraView);
  std::vector<uint8_t> scene = readScene();
  const Imath::Box2f leftStrip = boxOf(0, 0, 250, h);
  const int stripArea = 250 * h;
  EXPECT_EQ(countPixels(scene, w, h, leftStrip, lit), 0);
  // Centred, two thirds of the height: the middle is covered, and the
  // rows it spans lie about the middle.
  EXPECT_GT(countPixels(scene, w, h, boxOf(w / 2 - 50, h / 2 - 50, w / 2 + 50, h / 2 + 50), lit), 9500);
  const auto [top, bottom] = litRows(scene, w, h, w / 2 - 100, w / 2 + 100);
  EXPECT_GT(bottom - top, h * 0.5) << top << " " << bottom;
  EXPECT_LT(bottom - top, h * 0.85) << top << " " << bottom;
  EXPECT_NEAR((top + bottom) / 2.0, h / 2.0, h * 0.1) << top << " " << bottom;

  // Choosing a frame shows the camera view again; Home hides it.
  const int frames = window->session()->storage().storedFrames();
  ASSERT_GT(frames, 30);
  window->dispatchEvent(sliderEvent(0.0f));
  EXPECT_TRUE(window->view().cameraView);
  EXPECT_GT(countPixels(readScene(), w, h, leftStrip, lit), stripArea / 2);
  specialKey(GLUT_KEY_HOME);
  EXPECT_FALSE(window->view().cameraView);
  EXPECT_EQ(countPixels(readScene(), w, h, leftStrip, lit), 0);

  // The frame slider stops at the last frame: dragged to its end (the
  // frame count), and by the wheel.
  window->dispatchEvent(sliderEvent(static_cast<float>(frames)));
  EXPECT_EQ(frameSliderValue(), static_cast<float>(frames - 1));
  EXPECT_EQ(window->session()->storage().currentFrame(), frames - 1);
  for (int i = 0; i < 3; ++i) wheel(*window, true, 0);
  specialKey(GLUT_KEY_PAGE_UP);
  EXPECT_EQ(frameSliderValue(), static_cast<float>(frames - 1));
  wheel(*window, false, 0);
  EXPECT_EQ(frameSliderValue(), static_cast<float>(frames - 2));
  // ... and at the first.
  for (int i = 0; i < frames + 3; ++i) wheel(*window, false, 0);
  EXPECT_EQ(frameSliderValue(), 0.0f);
  EXPECT_EQ(window->session()->storage().currentFrame(), 0);
  EXPECT_EQ(out.str().find("catch"), std::string::npos) << out.str();
}

TEST_F(WindowTest, TheZoomKeysAndCtrlWheelZoomAndHomeReturnsToTheFittedView) {
  TempDir dir;
  const float origin[3] = {10, -5, 3};
  saveModel(texturedSphere(24, 32, 20.0f, origin, 64), dir.file("sphere.ns"));
  openOn(dir.file("sphere.ns"), builtinTree());
  ASSERT_TRUE(window->meshView()->root.has("meshes")) << out.str();
  const int w = window->width(), h = window->height();
  const Imath::Box2f all = boxOf(0, 0, w, h);
  // The sphere (radius 20 at "view"/"Scale" 3) is drawn at two thirds of
  // the height: the zoom that does it is about 17.3 / 60.
  const float fitted = window->view().zoom;
  EXPECT_NEAR(fitted, 17.33f / 60.0f, 0.02f);
  const int litFitted = countPixels(readScene(), w, h, all, lit);

  const float frame = frameSliderValue();
  const struct {
    std::function<void()> input;
    float factor;  // of the zoom before
  } steps[] = {
      {[&] { key('+'); }, 1.25f},
      {[&] { key('-'); }, 1.0f / 1.25f},
      {[&] { key('='); }, 1.25f},
      {[&] { wheel(*window, true, GLUT_ACTIVE_CTRL); }, 1.25f},
      {[&] { wheel(*window, false, GLUT_ACTIVE_CTRL); }, 1.0f / 1.25f},
      {[&] { specialKey(GLUT_KEY_F2); }, 1.0f},  // no zoom key
  };
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    const float before = window->view().zoom;
    steps[i].input();
    EXPECT_FLOAT_EQ(window->view().zoom, before * steps[i].factor) << i;
  }
  EXPECT_EQ(frameSliderValue(), frame);  // Ctrl + wheel leaves the frames alone
  EXPECT_GT(countPixels(readScene(), w, h, all, lit), litFitted * 1.3);  // zoomed in by 1.25

  // Turned, moved and zoomed, Home returns to the fitted view.
  press(400, 600);
  drag(500, 650);
  release(500, 650);
  press(400, 600, GLUT_ACTIVE_CTRL);
  drag(450, 600);
  release(450, 600, GLUT_ACTIVE_CTRL);
  key('-');
  specialKey(GLUT_KEY_HOME);
  EXPECT_FLOAT_EQ(window->view().zoom, fitted);
  EXPECT_EQ(window->view().transform.translation, Imath::V3f(0.0f));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(window->view().transform.rotation[i], kLoadedModelRotation[i]) << i;
  expectSceneFollowsTrackball();
  EXPECT_EQ(countPixels(readScene(), w, h, all, lit), litFitted);
  EXPECT_EQ(out.str(), "");
}

// At 800 x 600 the panels covered "File" and "help": they now stand clear
// of the menu bar and its open drop-down, which shows the keys of its
// entries.
TEST_F(WindowTest, AtEightHundredBySixHundredTheMenuBarStaysReachable) {
  open(builtinTree());
  resize(800, 600);
  click("menu/File");
  EXPECT_EQ(window->openMenu(), 1);
  frame();
  const std::vector<std::string> menu = {"menu/File",
                                         "menu/help",
                                         "menu/File/save mesh",
                                         "menu/File/save mesh intern format",
                                         "menu/File/save raw intern format",
                                         "menu/File/make checkbord file",
                                         "menu/File/load intern format",
                                         "menu/File/Quit"};
  const std::vector<std::string> panels = {
      "panel/capture/Capture", "panel/capture/Stop",     "panel/image/bp",        "panel/image/cube_size",
      "panel/image/image",     "panel/mesh/Make",        "panel/mesh/mesh_intes", "panel/mesh/mesh_line",
      "panel/mesh/mesh_thresh", "panel/view/Scale",      "panel/view/solid"};
  const Imath::Box2f windowBox = boxOf(0, 0, 800, 600);
  for (const std::string& item : menu) {
    const auto box = window->ui()->widgetBox(item);
    ASSERT_TRUE(box.has_value()) << item;
    for (const std::string& widget : panels) {
      const auto other = window->ui()->widgetBox(widget);
      ASSERT_TRUE(other.has_value()) << widget;
      EXPECT_FALSE(box->intersects(*other)) << item << " under " << widget;
      EXPECT_TRUE(windowBox.intersects(other->min) && windowBox.intersects(other->max)) << widget;
    }
  }
  // The entries are shown: white text on them; "Quit" and "help" show their
  // keys (grey) at their right end, the others nothing there.
  const std::vector<uint8_t> rgb = readFrame();
  const auto rightEnd = [&](const std::string& item) {
    const Imath::Box2f box = *window->ui()->widgetBox(item);
    return countPixels(rgb, 800, 600, boxOf(box.max.x - 20, box.min.y, box.max.x, box.max.y),
                       [](const uint8_t* p) { return std::min({p[0], p[1], p[2]}) > 90; });
  };
  const Imath::Box2f saveMesh = *window->ui()->widgetBox("menu/File/save mesh");
  EXPECT_GT(countPixels(rgb, 800, 600, saveMesh, [](const uint8_t* p) { return std::min({p[0], p[1], p[2]}) > 200; }),
            20);
  EXPECT_GT(rightEnd("menu/File/Quit"), 5);
  EXPECT_EQ(rightEnd("menu/File/save mesh"), 0);
  EXPECT_EQ(rightEnd("menu/File/load intern format"), 0);

  click("menu/File/save mesh");
  EXPECT_EQ(queuedButtons(), (std::vector<std::string>{"save3d"}));
  frame();  // the closed drop-down gives its width back: "help" moves
  click("menu/help");
  frame();
  EXPECT_TRUE(window->ui()->widgetBox("menu/help/help").has_value());
  EXPECT_EQ(out.str(), "");
}

}  // namespace

}  // namespace quorel
