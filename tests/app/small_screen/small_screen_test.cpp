// The window on a screen of 800 x 600 (this executable runs on an X server
// of that size): it opens no larger than the screen, and the menu, every
// panel with "Start Capture", and the status line are in view without
// going full screen.

#include <string>
#include <vector>

#include "app/app_settings.h"
#include "app/gl/window_fixture.h"
#include "app/gl/x_window_query.h"
#include "app/status/status_overlay.h"
#include "app/ui/ui_context.h"
#include "mesh/io/model_saving.h"
#include "support/temp_dir.h"
#include "tools/model_samples/textured_sphere.h"

namespace quorel {

namespace {

constexpr int kScreenWidth = 800, kScreenHeight = 600;

// Pixels of `colour` in the bottom `rows` rows of a bottom-up RGB frame.
int pixelsOfColourInBottomRows(const std::vector<uint8_t>& rgb, int width, int rows, Rgb colour) {
  int n = 0;
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < width; ++x) {
      const uint8_t* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
      n += p[0] == colour.r && p[1] == colour.g && p[2] == colour.b ? 1 : 0;
    }
  return n;
}

TEST_F(WindowTest, OnAnEightHundredBySixHundredScreenEveryPanelTheMenuAndTheStatusLineAreInView) {
  const TempDir dir;
  const float origin[3] = {5.5f, 3.0f, 2.0f};
  saveModel(texturedSphere(24, 32, 2.0f, origin, 16), dir.file("sphere.ns"));  // 4 cells: 76.2 mm
  openOn(dir.file("sphere.ns"), builtinTree());
  frame();

  const XWindowFound found = findXWindow("quorel");
  ASSERT_TRUE(found.found);
  EXPECT_EQ(found.width, kScreenWidth);
  EXPECT_EQ(found.height, kScreenHeight);
  ASSERT_EQ(window->width(), kScreenWidth);
  ASSERT_EQ(window->height(), kScreenHeight);

  // Every widget lies in the window, above the status line.
  const auto& boxes = window->ui()->widgetBoxes();
  const Imath::Box2f inView(Imath::V2f(0.0f), Imath::V2f(kScreenWidth, kScreenHeight - kStatusStripHeight));
  for (const auto& [path, box] : boxes) {
    EXPECT_TRUE(inView.intersects(box.min) && inView.intersects(box.max))
        << path << " at " << box.min << " .. " << box.max;
  }
  // The menu, and a widget of every panel of the configuration.
  for (const char* path : {"menu/File", "menu/help", "panel/capture/Capture", "panel/capture/Stop", "panel/image/bp",
                           "panel/image/cube_size", "panel/image/image", "panel/mesh/Make", "panel/mesh/mesh_thresh",
                           "panel/mesh/mesh_line", "panel/mesh/mesh_intes"}) {
    EXPECT_TRUE(boxes.contains(path)) << path;
  }
  // The status line says what is shown, its size too, on its strip.
  EXPECT_EQ(window->status().line(), "Loaded sphere.ns: 1,536 triangles, 76 \u00d7 76 \u00d7 76 mm");
  const int strip = pixelsOfColourInBottomRows(readFrame(), kScreenWidth, kStatusStripHeight, kStatusColour);
  EXPECT_GT(strip, kScreenWidth * kStatusStripHeight / 2);
  // The menu's entries open in view too, the page's among them.
  click("menu/File");
  frame();
  for (const char* entry : {"make checkbord file", "make page, Letter (PDF, SVG, PNG)", "Quit"}) {
    const auto box = window->ui()->widgetBox(std::string("menu/File/") + entry);
    ASSERT_TRUE(box) << entry;
    EXPECT_TRUE(inView.intersects(box->max)) << entry;
  }
}

}  // namespace

}  // namespace quorel
