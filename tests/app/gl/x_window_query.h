#pragma once
// Asks the X server about a top-level window by its title (kept apart:
// Xlib's macros clash with GoogleTest's names).

#include <string>

namespace quorel {

struct XWindowFound {
  bool found = false;
  int width = 0;
  int height = 0;
};

XWindowFound findXWindow(const std::string& title);

}  // namespace quorel
