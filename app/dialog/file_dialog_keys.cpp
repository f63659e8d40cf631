// The file dialog without the mouse: Esc cancels, Enter confirms, Tab
// completes the name, and typing goes to the path line.

#include <GL/freeglut.h>

#include <filesystem>
#include <system_error>

#include "app/dialog/file_dialog.h"
#include "app/dialog/name_completion.h"

namespace quorel {

namespace {
constexpr unsigned char kTab = 9, kLineFeed = 10, kReturn = 13, kEscape = 27, kDelete = 127;
constexpr const char* kPathLine = "dialog/path";
// Passes a focus request may take to reach the path line (ImGui moves the
// focus in the pass after it was asked for).
constexpr int kFocusPasses = 3;

std::string withSlash(const std::string& folder) { return folder.ends_with('/') ? folder : folder + "/"; }
}  // namespace

bool FileDialog::takeKey(unsigned char key, int glutModifiers) {
  // With Ctrl, 9 and 13 are Ctrl+I and Ctrl+M, no keys of the dialog's.
  const bool plain = (glutModifiers & (GLUT_ACTIVE_CTRL | GLUT_ACTIVE_ALT)) == 0;
  switch (plain || key == kEscape ? key : 0) {
    case kEscape:
      done = true;
      accepted = false;
      return true;
    case kReturn:
    case kLineFeed:
      drawWidgets();  // what was typed before it is in path now
      confirm();
      return true;
    case kTab:
      drawWidgets();
      path = completedPath(path, list.cwd, mode != kDialogFilesAndDirs);
      ui.focusLineEdit(kPathLine, path);
      return true;
    default:
      break;
  }
  const bool typed = plain && key >= ' ' && key != kDelete;
  if (!typed || ui.editingText()) return false;
  // The first character typed replaces the path shown: a bare name is
  // saved in the folder the dialog shows, the working directory.
  ui.focusLineEdit(kPathLine);
  for (int pass = 0; pass < kFocusPasses && !ui.editingText(); ++pass) drawWidgets();
  return false;  // the character goes on to the line
}

void FileDialog::confirm() {
  std::error_code ignored;
  if (mode == kDialogFilesAndDirs && !path.empty() && std::filesystem::is_directory(path, ignored)) {
    // A folder is opened, as a click on it does; the name goes after it.
    list.enter(path);
    listingChanged();
    path = withSlash(list.cwd);
    ui.focusLineEdit(kPathLine, path);
    redisplay_();
    return;
  }
  done = true;
  accepted = true;
}

}  // namespace quorel
