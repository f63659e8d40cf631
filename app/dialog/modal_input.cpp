/*
 * Passes a mouse-button event node to a widget context and answers whether it was a press, so the
 * caller can run a pass.
 */
#include "app/dialog/modal_input.h"

#include <GL/freeglut.h>

namespace quorel {

bool giveMouseButton(UiContext& ui, const pnt& node) {
  const bool pressed = node.child("state").rInt() == GLUT_DOWN;
  ui.mouseButton(node.child("button").rInt(), pressed, uiModifiersOfGlut(node.child("mod").rInt()),
                 node.child("x").rInt(), node.child("y").rInt());
  return pressed;
}

}  // namespace quorel
