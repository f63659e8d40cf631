#pragma once
// The GLUT callbacks of the window: each turns its input into an event node
// and dispatches it to the application object at once. The nodes are built
// by the functions below, which the tests call directly with the modifiers
// that GLUT would report ("mod": shift 1, Ctrl 2, Alt 4).

#include "quorel/tree.h"

namespace quorel {

class AppWindow;

// Registers the reshape, display, keyboard, special-key, mouse, motion,
// dial and button-box callbacks of the current window, for `window`. (The
// idle step is AppWindow::run's.)
void installGlutCallbacks(AppWindow& window);
// Forgets the window: later callbacks do nothing.
void removeGlutCallbacks();

// {EVENT_KEYBOARD, "key" 0..255, "x", "y", "mod"}
pnt keyboardNode(unsigned char key, int x, int y, int mod);
// {EVENT_SKEYBOARD, "key" (GLUT special-key code), "x", "y", "mod"}
pnt specialKeyNode(int key, int x, int y, int mod);
// Wheel notches (buttons 3 and 4 pressed) become the special keys Up (101)
// and Down (103); every other press or release {EVENT_MOUSE_BUTTON,
// "button", "state" (0 pressed, 1 released), "x", "y", "mod"}.
pnt mouseNode(int button, int state, int x, int y, int mod);
// {EVENT_MOUSE_MOTION, "x", "y"}
pnt motionNode(int x, int y);
// {EVENT_RESHAPE, "w", "h"}
pnt reshapeNode(int w, int h);

}  // namespace quorel
