// Keys and mouse: first to the widgets, then to the view.
#include <GL/freeglut.h>

#include <cctype>

#include "app/events/event_codes.h"
#include "app/events/event_node.h"
#include "app/ui/ui_context.h"
#include "app/window/app_window.h"
#include "app/window/scan_listener.h"
#include "quorel/settings.h"

namespace quorel {

namespace {
constexpr int kKeyEnter = 13;
constexpr int kKeyEscape = 27;
constexpr int kKeyDelete = 127;
constexpr int kCtrlD = 4;
constexpr int kCtrlS = 19;
// One step of the zoom keys and of Ctrl + wheel.
constexpr float kZoomStep = 1.25f;

// GLUT's modifier mask as the trackball's code: none 0, shift 1, Ctrl 2,
// Alt or several 3.
int trackballModifier(int mod) {
  switch (mod & (GLUT_ACTIVE_SHIFT | GLUT_ACTIVE_CTRL | GLUT_ACTIVE_ALT)) {
    case 0: return 0;
    case GLUT_ACTIVE_SHIFT: return 1;
    case GLUT_ACTIVE_CTRL: return 2;
    default: return 3;
  }
}

constexpr int kTrackballButton = 1;  // the left button, in the trackball's codes
}  // namespace

void AppWindow::onKeyboard(const pnt& node) {
  if (helpShown()) {
    view_.showHelp(false);
    redisplay();
    return;
  }
  const int key = node.child("key").rInt() & 0xFF;
  // A key typed into a line edit is text, never a command: "q" in a file
  // name must not quit and lose the scan.
  const bool typing = ui_->editingText();
  ui_->keyboard(static_cast<unsigned char>(key), node.child("x").rInt(), node.child("y").rInt(),
                uiModifiersOfGlut(node.child("mod").rInt()));
  // A pass gives the key to the widgets now: GLUT reports no release. A
  // failing pass is reported on its own; the key still acts.
  reportFailure(out_, [this] { drawUI(); });
  if (typing) return;
  switch (std::toupper(key)) {
    case kKeyEnter:
      onEvent(makeEvent(EVENT_MM));
      break;
    case kKeyEscape:
      onEvent(makeNamedEvent(EVENT_BUTTON, "Stop"));
      break;
    case 'C':
    case 'F':
      fullScreen_.toggle(width(), height());
      redisplay();
      break;
    case 'G':
      view_.toggleAnaglyph();
      break;
    case 'Q':
      dialogs_->unlessUnsavedMeshLost(UnsavedQuestion::Action::Quit, [this] { quit(); });
      break;
    case 'W':
      // The list box shows the mode it reads from the configuration.
      getRoot().child("view").child("solid").item(0).child("case").rInt() = view_.nextPolygonMode();
      break;
    case '+':
    case '=':  // + without shift
      view_.zoomView(kZoomStep);
      break;
    case '-':
      view_.zoomView(1.0f / kZoomStep);
      break;
    case kCtrlD:
    case kCtrlS:
    case ' ':
    case 'A':
    case 'D':
    case 'L':
    case 'S':
    case kKeyDelete:
      redisplay();
      break;
    default:
      break;
  }
}

void AppWindow::onSpecialKey(const pnt& node) {
  if (helpShown()) {
    view_.showHelp(false);
    redisplay();
    return;
  }
  const int key = node.child("key").rInt();
  const bool ctrl = (node.valueOr<int32_t>("mod", 0) & GLUT_ACTIVE_CTRL) != 0;
  const bool typing = ui_->editingText();  // arrows move the caret of a line edit
  ui_->specialKey(key, node.child("x").rInt(), node.child("y").rInt(), uiModifiersOfGlut(node.child("mod").rInt()));
  reportFailure(out_, [this] { drawUI(); });
  if (typing) return;
  switch (key) {
    case GLUT_KEY_F1:
      view_.showHelp(!helpShown());
      redisplay();
      break;
    case GLUT_KEY_UP:  // also the wheel: Ctrl + wheel zooms
      if (ctrl) view_.zoomView(kZoomStep);
      else stepFrame(1.0f);
      break;
    case GLUT_KEY_PAGE_UP:
      stepFrame(1.0f);
      break;
    case GLUT_KEY_DOWN:
      if (ctrl) view_.zoomView(1.0f / kZoomStep);
      else stepFrame(-1.0f);
      break;
    case GLUT_KEY_PAGE_DOWN:
      stepFrame(-1.0f);
      break;
    case GLUT_KEY_HOME:
      view_.resetView();
      break;
    default:
      break;
  }
}

void AppWindow::stepFrame(float step) {
  float& value = frameSliderKey("value");
  value = scan_.limitFrameIndex(value + step);
  pnt slider = makeNamedEvent(EVENT_SLIDER, "image");
  addValueField(slider, value);
  redisplay();
  onEvent(slider);
}

void AppWindow::onMouseButton(int button, int state, int modifiers, int x, int y) {
  if (button != GLUT_LEFT_BUTTON) return;
  const bool pressed = state == GLUT_DOWN;
  ui_->mouseButton(button, pressed, uiModifiersOfGlut(modifiers), x, y);
  // ImGui sees a click only when a pass runs between press and release.
  if (pressed) reportFailure(out_, [this] { drawUI(); });
  // A release always ends a trackball drag.
  if (!pressed || !ui_->holdsMouse(x, y))
    view_.trackballMouse(kTrackballButton, trackballModifier(modifiers), pressed, x, y);
  redisplay();
}

void AppWindow::onMouseMotion(int x, int y) {
  ui_->mouseMotion(x, y);
  // A drag that began on a widget stays with it; a trackball drag goes on
  // over the panels.
  if (!ui_->widgetActive()) view_.trackballMotion(x, y);
  redisplay();
}

}  // namespace quorel
