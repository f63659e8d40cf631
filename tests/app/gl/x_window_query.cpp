/*
 * Finds a window by its exact title anywhere under the default root and reports its width and
 * height. search walks depth-first through XQueryTree and stops at the first match; findXWindow
 * opens its own display connection and closes it again.
 */
#include "x_window_query.h"

#include <X11/Xlib.h>

namespace quorel {

namespace {
XWindowFound search(Display* display, Window window, const std::string& title) {
  char* name = nullptr;
  // XFetchName returns zero, or leaves the name null, for windows without a title; those are only
  // searched through.
  if (XFetchName(display, window, &name) != 0 && name != nullptr) {
    const bool match = title == name;
    XFree(name);
    if (match) {
      XWindowAttributes attributes;
      XGetWindowAttributes(display, window, &attributes);
      return {true, attributes.width, attributes.height};
    }
  }
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  XWindowFound result;
  if (XQueryTree(display, window, &root, &parent, &children, &count) != 0) {
    // Stops as soon as a child's subtree reports a match.
    for (unsigned i = 0; i < count && !result.found; ++i) result = search(display, children[i], title);
    if (children != nullptr) XFree(children);
  }
  return result;
}
}  // namespace

XWindowFound findXWindow(const std::string& title) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return {};
  const XWindowFound found = search(display, DefaultRootWindow(display), title);
  XCloseDisplay(display);
  return found;
}

}  // namespace quorel
