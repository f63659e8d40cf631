#include "app/dialog/file_dialog.h"

#include <GL/freeglut.h>
#include <GL/gl.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <utility>

#include "app/app_settings.h"
#include "app/events/event_codes.h"
#include "app/ui/window_pixels.h"

namespace quorel {

namespace {
constexpr int kBorderFlags = kLayoutNone;
constexpr int kTopRowFlags = 0x554;      // horizontal from the top left: directories, files
constexpr int kRootsFlags = 0x664;       // horizontal from the top right
constexpr int kColumnFlags = 0x552;      // vertical from the top left
constexpr int kPathRowFlags = 0x994;     // horizontal from the bottom left
constexpr int kButtonsRowFlags = 0xaa4;  // horizontal from the bottom right
// Room below the columns for the path line and the buttons, pixels.
constexpr float kColumnMargin = 80.0f;
// Longer names are shown cut; the button still enters the full name.
constexpr std::size_t kShownNameLength = 24;
// Room at the right of the path line for "OK" and "Cancel", pixels.
constexpr float kButtonsRoom = 160.0f;
constexpr float kMinPathWidth = 100.0f;
constexpr float kGrey = 0.3f;

int32_t intField(const pnt& node, std::string_view key) { return node.child(key).rInt(); }
}  // namespace

FileDialog::FileDialog(std::ostream& out, std::function<void()> redisplay, int32_t mode)
    : mode(mode), redisplay_(std::move(redisplay)) {
  list.list(".");
  out << "\nCurrent=" << list.cwd;
  for (const std::string& dir : list.dirs) out << "\n" << dir;
  out << std::flush;
  path = list.cwd;
}

void FileDialog::reshape(int w, int h) {
  width = std::max(w, 0);
  height = std::max(h, 0);
  glViewport(0, 0, width, height);
  ui.reshape(width, height);
  redisplay_();
}

void FileDialog::onEvent(const pnt& node) {
  switch (intField(node, "eventType")) {
    case EVENT_DISPLAY:
      display();
      break;
    case EVENT_KEYBOARD:
      ui.keyboard(static_cast<unsigned char>(intField(node, "key") & 0xFF), intField(node, "x"), intField(node, "y"));
      redisplay_();
      break;
    case EVENT_SKEYBOARD:
      ui.specialKey(intField(node, "key"), intField(node, "x"), intField(node, "y"));
      redisplay_();
      break;
    case EVENT_RESHAPE:
      reshape(intField(node, "w"), intField(node, "h"));
      break;
    case EVENT_MOUSE_BUTTON: {
      const bool pressed = intField(node, "state") == GLUT_DOWN;
      ui.mouseButton(intField(node, "button"), pressed, uiModifiersOfGlut(intField(node, "mod")), intField(node, "x"),
                     intField(node, "y"));
      // A click counts only when a pass saw the press before the release.
      if (pressed) drawWidgets();
      redisplay_();
      break;
    }
    case EVENT_MOUSE_MOTION:
      ui.mouseMotion(intField(node, "x"), intField(node, "y"));
      drawWidgets();
      break;
    default:
      break;
  }
}

void FileDialog::renderFrame() {
  beginWindowPixels(width, height);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glClearColor(kGrey, kGrey, kGrey, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  drawWidgets();
}

void FileDialog::display() {
  if (width == 0 || height == 0) return;
  renderFrame();
  glutSwapBuffers();
  // The first pass measures the columns, the next places them.
  if (!ui.layoutSettled()) redisplay_();
}

void FileDialog::drawColumns(const std::string& scope, const std::vector<std::string>& names, Choice::Kind kind,
                             Choice& clicked) {
  const UiScope names_scope(ui, scope);
  const float border = static_cast<float>(getBorderWidth());
  const float limit = static_cast<float>(height) - 2.0f * border - kColumnMargin;
  int column = 0;
  const auto beginColumn = [&] {
    const std::string key = "column" + std::to_string(column);
    ui.beginFrame(key, kColumnFlags);
    ui.beginGroup(key + ".buttons", kLayoutDefault);
  };
  const auto endColumn = [&] {
    ui.endGroup();
    ui.endFrame();
  };
  beginColumn();
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (ui.button(names[i], std::string_view(names[i]).substr(0, kShownNameLength))) clicked = {kind, names[i]};
    if (ui.groupContentSize().y > limit && i + 1 < names.size()) {
      endColumn();
      ++column;
      beginColumn();
    }
  }
  endColumn();
}

void FileDialog::drawWidgets() {
  UiPass pass(ui);
  if (!pass.open()) return;
  const float border = std::min(static_cast<float>(getBorderWidth()), std::min(width, height) / 2.0f);
  const Imath::Box2f frame(Imath::V2f(border), Imath::V2f(static_cast<float>(width), static_cast<float>(height)) -
                                                   Imath::V2f(border));
  Choice clicked;
  {
    const UiScope dialog(ui, "dialog");
    ui.beginFrame("border", kBorderFlags, &frame);
    ui.beginGroup("top", kTopRowFlags);
    drawColumns("dir", list.dirs, Choice::Kind::Dir, clicked);
    if (mode == kDialogFilesAndDirs) drawColumns("file", list.files, Choice::Kind::File, clicked);
    ui.endGroup();
    ui.beginGroup("roots", kRootsFlags);
    drawColumns("root", list.roots, Choice::Kind::Root, clicked);
    ui.endGroup();
    ui.beginGroup("pathRow", kPathRowFlags);
    const float pathWidth = std::max(frame.size().x - kButtonsRoom, kMinPathWidth);
    if (ui.lineEdit("path", path, pathWidth)) redisplay_();
    textLength = static_cast<int32_t>(path.size());
    ui.endGroup();
    ui.beginGroup("buttonsRow", kButtonsRowFlags);
    ui.beginFrame("buttons", kLayoutDefault);
    if (ui.button("OK", "OK")) done = accepted = true;
    if (ui.button("Cancel", "Cancel")) done = true;
    ui.endFrame();
    ui.endGroup();
    ui.endFrame();
  }
  pass.finish();
  apply(clicked);
}

void FileDialog::apply(const Choice& choice) {
  switch (choice.kind) {
    case Choice::Kind::None:
      return;
    case Choice::Kind::Dir:
    case Choice::Kind::Root:
      list.enter(choice.name);
      path = list.cwd;
      break;
    case Choice::Kind::File:
      path = (std::filesystem::path(list.cwd) / choice.name).string();
      break;
  }
  redisplay_();
}

}  // namespace quorel
