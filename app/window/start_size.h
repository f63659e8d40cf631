#pragma once
// The window's size at start: kWindowWidth x kWindowHeight (app_window.h),
// but never larger than the screen, so that every panel, the menu and the
// status line are in view on a small screen without going full screen.

#include <Imath/ImathVec.h>

namespace quorel {

// Pixels. A screen side the window system does not report (0 or less)
// leaves that side as it is.
Imath::V2i startWindowSize(int screenWidth, int screenHeight);

// startWindowSize of the screen GLUT reports (needs GLUT initialised).
Imath::V2i startWindowSizeOfScreen();

}  // namespace quorel
