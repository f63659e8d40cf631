/*
 * Checks that startWindowSize starts from kWindowWidth x kWindowHeight and takes the screen's own
 * width or height wherever it is smaller, each axis on its own. A zero or negative screen size
 * leaves that axis at the default.
 */
#include <gtest/gtest.h>

#include "app/window/app_window.h"
#include "app/window/start_size.h"

namespace quorel {

namespace {

TEST(StartSize, TheWindowNeverStartsLargerThanTheScreen) {
  const struct {
    int screenWidth, screenHeight, width, height;
  } cases[] = {
      {1920, 1080, kWindowWidth, kWindowHeight},
      {1280, 1024, kWindowWidth, kWindowHeight},
      {800, 600, 800, 600},
      {1366, 768, kWindowWidth, 768},
      {1024, 1200, 1024, kWindowHeight},
      {0, 0, kWindowWidth, kWindowHeight},  // a screen the window system does not report
      {-1, 600, kWindowWidth, 600},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(startWindowSize(c.screenWidth, c.screenHeight), Imath::V2i(c.width, c.height))
        << c.screenWidth << " x " << c.screenHeight;
  }
}

}  // namespace

}  // namespace quorel
