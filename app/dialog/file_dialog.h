#pragma once
// The modal file dialog, drawn in the application's window with a widget
// context of its own: a title naming its action and a toggle that narrows
// the files to the action's types, columns of directory buttons, columns of
// file buttons, the roots to jump to, the path being chosen in a line edit,
// and "OK" and "Cancel". Entering a directory changes the process's working
// directory, so files written later under relative names land there.
//
// The columns of a big folder scroll sideways under a window that ends
// left of the roots, so the roots stay in reach: by the scroll bar below
// them, and, while the path line is not being edited, by Left/Right (and
// Up/Down, which the mouse wheel sends) one column, Page Up/Page Down one
// window, Home/End to either end. Names longer than 24 characters are
// shown cut with "..." and in full in a tooltip.
//
// The keyboard works it alone: a character typed while the path line is
// not edited goes to the line, replacing what it showed; Enter confirms
// (a path naming a folder opens that folder instead), Esc cancels, and Tab
// completes the name typed from the entries of its folder.
//
// While it is open the window hands it every dispatched event; after each
// the window asks `done` and, when set, closes it and runs the file action
// with `path` when `accepted` (app/window/file_dialog_events.cpp).
//
// Needs the GL context current from construction to destruction.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "app/dialog/column_grid.h"
#include "app/dialog/dialog_purpose.h"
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
  // The same, titled and narrowed for `purpose`.
  FileDialog(std::ostream& out, std::function<void()> redisplay, DialogPurpose purpose,
             int32_t mode = kDialogFilesAndDirs);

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
  DialogPurpose purpose;
  // The files are narrowed to the purpose's types (when it has any);
  // directories always show.
  bool narrowed = true;

  // The files the listing shows: all of list.files, or those of the
  // purpose's types while narrowed.
  const std::vector<std::string>& shownFiles();
  // How far the columns are scrolled, pixels from their start.
  float scrollOffset() const { return scroll_; }

 private:
  // A click of a button of the last pass.
  struct Choice {
    enum class Kind { None, Dir, File, Root } kind = Kind::None;
    std::string name;
  };

  // The title and the narrowing toggle; answers the box they cover.
  Imath::Box2f drawHeader();
  // The roots' column at the top right of `frame`; answers its left edge.
  float drawRoots(const Imath::Box2f& frame, Choice& clicked);
  // The directories' and files' columns that show through `window`, and
  // the scroll bar below it when they do not all fit.
  void drawListing(const Imath::Box2f& window, Choice& clicked);
  // Buttons for the items of `column` of `names` in a frame whose top left
  // is `origin`; a click is kept in `clicked`.
  void drawColumn(const std::string& scope, const std::vector<std::string>& names, Choice::Kind kind,
                  const ColumnGrid::Column& column, std::size_t number, const Imath::V2f& origin,
                  Choice& clicked);
  // The columns of the directories, then of the shown files, with as many
  // rows as fit in `height` pixels; made anew after a listing or a toggle.
  const ColumnGrid& listingGrid(float height);
  ColumnGrid gridOf(int rows, std::initializer_list<const std::vector<std::string>*> sections) const;
  // Esc, Enter, Tab, and a first character typed (file_dialog_keys.cpp);
  // answers whether the key was used up (else it goes to the widgets).
  bool takeKey(unsigned char key, int glutModifiers);
  // Enter: done and accepted, or into the folder the path names.
  void confirm();
  // Scrolls the columns for a navigation key; false for other keys.
  bool scrollByKey(int glutKey);
  void apply(const Choice& choice);
  // The listing changed: columns made anew, scrolled back to the start.
  void listingChanged();

  std::function<void()> redisplay_;
  std::optional<ColumnGrid> grid_;
  std::vector<std::string> shownFiles_;
  bool shownFilesStale_ = true;
  float scroll_ = 0.0f;
  float listingWidth_ = 0.0f;  // the width the columns showed through in the last pass
};

}  // namespace quorel
