#pragma once
// The modal file dialog, drawn in the application's window with a widget
// context of its own: columns of directory buttons, columns of file
// buttons, the roots to jump to, the path being chosen in a line edit, and
// "OK" and "Cancel". Entering a directory changes the process's working
// directory, so files written later under relative names land there.
//
// While it is open the window hands it every dispatched event; after each
// the window asks `done` and, when set, closes it and runs the file action
// with `path` when `accepted` (app/window/file_dialog_events.cpp).
//
// Needs the GL context current from construction to destruction.

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "app/dialog/dir_list.h"
#include "app/events/event_loop.h"
#include "app/ui/ui_context.h"

namespace quorel {

// What the dialog lists: files and directories (every menu entry), or
// directories only.
inline constexpr int32_t kDialogFilesAndDirs = 0;
inline constexpr int32_t kDialogDirsOnly = 1;

class FileDialog : public EventHandler {
 public:
  // Lists the working directory and writes "\nCurrent=", the directory and
  // each directory name after a "\n" to `out`; path := the working
  // directory. `redisplay` asks the window system for a new frame. Raises
  // "Dir error" when the working directory cannot be listed.
  FileDialog(std::ostream& out, std::function<void()> redisplay, int32_t mode = kDialogFilesAndDirs);

  // The window's size, pixels; the layout follows it.
  void reshape(int w, int h);
  // The dialog's events: display, keys, mouse, reshape; others are ignored.
  // A directory that cannot be entered raises "Dir error" (the listing
  // stays as it was).
  void onEvent(const pnt& node) override;
  // Clears the window to grey and draws the widgets, then swaps.
  void display();
  // The frame without the swap.
  void renderFrame();
  // The widget pass. Clicks are acted on after the pass, so the lists are
  // never changed while they are drawn.
  void drawWidgets();

  bool done = false;      // "OK" or "Cancel" was pressed
  bool accepted = false;  // "OK" was pressed
  int width = 0;
  int height = 0;
  std::string path;  // the chosen path, as shown and edited
  int32_t textLength = 0;  // the length of path's text as the line edit last reported it
  int32_t mode;
  DirList list;
  UiContext ui;

 private:
  // A click of a button of the last pass.
  struct Choice {
    enum class Kind { None, Dir, File, Root } kind = Kind::None;
    std::string name;
  };

  // Buttons for `names` in columns that wrap before they grow taller than
  // the window minus its borders minus a margin; a click is kept in
  // `clicked`.
  void drawColumns(const std::string& scope, const std::vector<std::string>& names, Choice::Kind kind,
                   Choice& clicked);
  void apply(const Choice& choice);

  std::function<void()> redisplay_;
};

}  // namespace quorel
