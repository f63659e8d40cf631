#pragma once
// The window's full-screen mode (the C and F keys): entering keeps the
// window's size, leaving gives it back.

#include <cstdint>

namespace quorel {

class FullScreen {
 public:
  // Enters full screen, keeping `width` x `height` (pixels, the window's
  // size now), or leaves it: the window is resized to the kept size, moved
  // to 0, 0 and resized again. Acts on the current GLUT window.
  void toggle(int32_t width, int32_t height);
  bool on() const { return on_; }

 private:
  bool on_ = false;
  int32_t savedWidth_ = 0;  // the window size kept while full screen
  int32_t savedHeight_ = 0;
};

}  // namespace quorel
