/*
 * Works out the window's size at start: each side is the wanted size, shrunk to the screen's side
 * when the screen is smaller.
 */
#include "app/window/start_size.h"

#include <GL/freeglut.h>

#include <algorithm>

#include "app/window/app_window.h"

namespace quorel {

// A side the screen does not report (0 or less) keeps its wanted size; a reported side smaller
// than the wanted one becomes the window's side.
Imath::V2i startWindowSize(int screenWidth, int screenHeight) {
  const auto fit = [](int wanted, int screen) { return screen > 0 ? std::min(wanted, screen) : wanted; };
  return Imath::V2i(fit(kWindowWidth, screenWidth), fit(kWindowHeight, screenHeight));
}

Imath::V2i startWindowSizeOfScreen() {
  return startWindowSize(glutGet(GLUT_SCREEN_WIDTH), glutGet(GLUT_SCREEN_HEIGHT));
}

}  // namespace quorel
