// What each event means to the application object.
#include <GL/freeglut.h>

#include <string>

#include "app/dialog/file_actions.h"
#include "app/events/event_codes.h"
#include "app/panels/added_menu.h"
#include "app/ui/ui_context.h"
#include "app/window/app_window.h"
#include "quorel/settings.h"

namespace quorel {

namespace {
// Reads the child `key` of an event node as an integer; every numeric field of the events below is
// read this way.
int32_t intField(const pnt& node, std::string_view key) { return node.child(key).rInt(); }
}  // namespace

// Routes by the node's eventType: GLUT input goes to the input handlers, widget events change the
// view or the scan settings, and the scan job codes go to the scan control.
void AppWindow::onEvent(const pnt& node) {
  switch (intField(node, "eventType")) {
    case EVENT_DISPLAY:
      display();
      break;
    case EVENT_KEYBOARD:
      onKeyboard(node);
      break;
    case EVENT_SKEYBOARD:
      onSpecialKey(node);
      break;
    case EVENT_RESHAPE:
      onReshape(intField(node, "w"), intField(node, "h"));
      break;
    case EVENT_MOUSE_BUTTON:
      // Any mouse click hides the help before the click itself is handled.
      view_.showHelp(false);
      onMouseButton(intField(node, "button"), intField(node, "state"), intField(node, "mod"), intField(node, "x"),
                    intField(node, "y"));
      break;
    case EVENT_MOUSE_MOTION:
      onMouseMotion(intField(node, "x"), intField(node, "y"));
      break;
    case EVENT_BUTTON:
      onButton(node);
      break;
    case EVENT_CHECK:
      if (getDebugLevel() != 0) node.dump("event check::");
      redisplay();
      break;
    case EVENT_SLIDER:
      // Only the slider named image moves the shown frame; any other slider makes the scan control
      // reread its settings.
      if (node.child("name").rString() == "image") scan_.onFrameSlider(node.child("value").rFloat());
      else scan_.readScanSettings();
      break;
    case EVENT_CASE:
      if (node.child("name").rString() == "solid") {
        // The list box of a configuration file may hold more items than
        // there are modes: only solid, wire and points are taken.
        view_.choosePolygonMode(intField(node, "case"));
      }
      break;
    // The scan job codes, whether queued by buttons or by setUp (EVENT_READ), are all handled by
    // the scan control.
    case EVENT_READ:
    case EVENT_CONT:
    case EVENT_BP:
    case EVENT_BP_STEP:
    case EVENT_MM_STEP:
    case EVENT_MM:
    case EVENT_CAPTURE:
      scan_.onScanEvent(node);
      break;
    default:
      break;  // EVENT_DIAL and unknown codes mean nothing here
  }
}

// The view always takes the new size, even 0 x 0 when minimised. The widgets get a size only when
// it has an area and once they exist, from setUp on.
void AppWindow::onReshape(int32_t w, int32_t h) {
  view_.reshape(w, h);
  if (w != 0 && h != 0 && ui_) ui_->reshape(w, h);
}

// Buttons are matched by name, and an unmatched name does nothing.
void AppWindow::onButton(const pnt& node) {
  if (getDebugLevel() != 0) node.dump("event button::");
  const std::string& name = node.child("name").rString();
  if (name == "help") {
    view_.showHelp(true);
    redisplay();
  } else if (name == "save3d") {
    // The save and write buttons only open the file dialog. The action is kept as pending and run
    // when the dialog closes with a chosen path.
    dialogs_->openFileDialog(kActionSaveMesh3ds);
  } else if (name == "saveRes") {
    dialogs_->openFileDialog(kActionSaveResult);
  } else if (name == "saveRow") {
    dialogs_->openFileDialog(kActionSaveRaw);
  } else if (name == "saveCheck") {
    dialogs_->openFileDialog(kActionWriteCheckerboard);
  } else if (name == kPageLetterEvent) {
    dialogs_->openFileDialog(kActionWritePageLetter);
  } else if (name == kPageA4Event) {
    dialogs_->openFileDialog(kActionWritePageA4);
  } else if (name == "loadRes") {
    // Load, quit and capture pass their step as a callback to unlessUnsavedMeshLost, tagged with
    // the question's action kind, so the dialogs decide whether to ask about an unsaved mesh
    // first.
    dialogs_->unlessUnsavedMeshLost(UnsavedQuestion::Action::Load, [this] { dialogs_->openFileDialog(kActionLoad); });
  } else if (name == "quit") {
    dialogs_->unlessUnsavedMeshLost(UnsavedQuestion::Action::Quit, [this] { quit(); });
  } else if (name == "dsave") {
    scan_.saveRawStream();
  } else if (name == "Stop") {
    // No source runs during a volume build or a mesh pass: Stop (and Esc)
    // ends it.
    scan_.stop();
  } else if (name == kCancelBuildButton) {
    scan_.cancelScanJob();
  } else if (name == "bp") {
    // bp and Make are queued, not run here, so their job starts in a later idle step after the
    // first frame.
    queueEvent(EVENT_BP);
  } else if (name == "Make") {
    queueEvent(EVENT_MM);
  } else if (name == "Capture") {
    dialogs_->unlessUnsavedMeshLost(UnsavedQuestion::Action::Capture, [this] { queueEvent(EVENT_CAPTURE); });
  }
}

}  // namespace quorel
