/*
 * Turns GLUT input into event nodes with integer fields and hands each straight to the one window
 * stored by installGlutCallbacks. Shared builders give every event the same shape whichever path
 * creates it. Until installation, or after removeGlutCallbacks, every dispatch is dropped.
 */
#include "app/window/glut_callbacks.h"

#include <GL/freeglut.h>

#include "app/events/event_codes.h"
#include "app/events/event_node.h"
#include "app/window/app_window.h"

namespace quorel {

namespace {
// The window the callbacks serve; GLUT callbacks carry no user pointer.
AppWindow* appWindow = nullptr;

// Wheel notches arrive as these mouse button numbers.
constexpr int kWheelUpButton = 3;
constexpr int kWheelDownButton = 4;

void dispatch(const pnt& node) {
  if (appWindow != nullptr) appWindow->dispatchEvent(node);
}

pnt pointerNode(int32_t code, int x, int y) {
  pnt node = makeEvent(code);
  addIntField(node, "x", x);
  addIntField(node, "y", y);
  return node;
}

pnt keyNode(int32_t code, int key, int x, int y, int mod) {
  pnt node = pointerNode(code, x, y);
  addIntField(node, "key", key);
  addIntField(node, "mod", mod);
  return node;
}

void displayCallback() { dispatch(makeEvent(EVENT_DISPLAY)); }

// The window takes the new size before the reshape event reaches any handler.
void reshapeCallback(int w, int h) {
  if (appWindow != nullptr) appWindow->onReshape(w, h);
  dispatch(reshapeNode(w, h));
}

// glutGetModifiers is valid only inside input callbacks, so the mask is captured into the node
// here.
void keyboardCallback(unsigned char key, int x, int y) { dispatch(keyboardNode(key, x, y, glutGetModifiers())); }
void specialCallback(int key, int x, int y) { dispatch(specialKeyNode(key, x, y, glutGetModifiers())); }
void mouseCallback(int button, int state, int x, int y) {
  dispatch(mouseNode(button, state, x, y, glutGetModifiers()));
}
void motionCallback(int x, int y) { dispatch(motionNode(x, y)); }

// The window manager closed the window: GLUT ends the process right after.
void closeCallback() {
  if (appWindow != nullptr) appWindow->onWindowClosed();
}

// The button box shares this callback, so its presses also arrive as EVENT_DIAL, button in "dial",
// state in "val".
void dialCallback(int dial, int value) {
  pnt node = makeEvent(EVENT_DIAL);
  addIntField(node, "dial", dial);
  addIntField(node, "val", value);
  dispatch(node);
}

}  // namespace

pnt keyboardNode(unsigned char key, int x, int y, int mod) { return keyNode(EVENT_KEYBOARD, key, x, y, mod); }
pnt specialKeyNode(int key, int x, int y, int mod) { return keyNode(EVENT_SKEYBOARD, key, x, y, mod); }

pnt mouseNode(int button, int state, int x, int y, int mod) {
  // Only a notch's press becomes an arrow key; its release falls through as an ordinary event for
  // button 3 or 4.
  if (state == GLUT_DOWN && button == kWheelUpButton) return specialKeyNode(GLUT_KEY_UP, x, y, mod);
  if (state == GLUT_DOWN && button == kWheelDownButton) return specialKeyNode(GLUT_KEY_DOWN, x, y, mod);
  pnt node = pointerNode(EVENT_MOUSE_BUTTON, x, y);
  addIntField(node, "button", button);
  addIntField(node, "state", state);
  addIntField(node, "mod", mod);
  return node;
}

pnt motionNode(int x, int y) { return pointerNode(EVENT_MOUSE_MOTION, x, y); }

pnt reshapeNode(int w, int h) {
  pnt node = makeEvent(EVENT_RESHAPE);
  addIntField(node, "w", w);
  addIntField(node, "h", h);
  return node;
}

// Replaces any earlier window; registrations apply to the current GLUT window.
void installGlutCallbacks(AppWindow& window) {
  appWindow = &window;
  glutReshapeFunc(reshapeCallback);
  glutDisplayFunc(displayCallback);
  glutKeyboardFunc(keyboardCallback);
  glutSpecialFunc(specialCallback);
  glutMotionFunc(motionCallback);
  glutMouseFunc(mouseCallback);
  glutDialsFunc(dialCallback);
  glutButtonBoxFunc(dialCallback);
  glutCloseFunc(closeCallback);
}

// The GLUT registrations stay; each callback just finds the pointer null.
void removeGlutCallbacks() {
  appWindow = nullptr;
}

}  // namespace quorel
