/*
 * Puts the current GLUT window into full screen while remembering its size, and restores that size
 * at the origin when leaving.
 */
#include "app/window/full_screen.h"

#include <GL/freeglut.h>

namespace quorel {

void FullScreen::toggle(int32_t width, int32_t height) {
  on_ = !on_;
  if (on_) {
    savedWidth_ = width;
    savedHeight_ = height;
    glutFullScreen();
  } else {
    glutReshapeWindow(savedWidth_, savedHeight_);
    glutPositionWindow(0, 0);
    glutReshapeWindow(savedWidth_, savedHeight_);
  }
}

}  // namespace quorel
