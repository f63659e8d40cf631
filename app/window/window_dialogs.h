#pragma once
// The window's modals and the files they lead to: the file dialog with the
// file action it runs once accepted, and the question asked before an
// action would lose an unsaved mesh. While one is open every dispatched
// event goes to it (the window's event loop routes them here); queued
// events still go to the window.
//
// Made with the window and used on its one thread; the dialogs need the GL
// context from their opening to their closing.

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>

#include "app/dialog/unsaved_question.h"
#include "app/events/event_loop.h"
#include "quorel/tree.h"

namespace quorel {

class AppWindow;
class FileDialog;
class WindowDialogs;

// Where the window's dispatched events go while a modal is open: to the
// dialogs' handler for it, which closes the modal once it is answered.
class DialogRoute : public EventHandler {
 public:
  using Handler = void (WindowDialogs::*)(const pnt& node);
  DialogRoute(WindowDialogs& dialogs, Handler handler) : dialogs_(dialogs), handler_(handler) {}
  void onEvent(const pnt& node) override { (dialogs_.*handler_)(node); }

 private:
  WindowDialogs& dialogs_;
  Handler handler_;
};

class WindowDialogs {
 public:
  // `window` is asked for what the actions act on and told what they did;
  // `events` routes the dispatched events while a modal is open; reports go
  // to `out`. A `scripted` run (QUOREL_FINISH_SCAN) has nobody to ask.
  WindowDialogs(AppWindow& window, EventLoop& events, std::ostream& out, bool scripted);
  ~WindowDialogs();
  WindowDialogs(const WindowDialogs&) = delete;
  WindowDialogs& operator=(const WindowDialogs&) = delete;

  // The open file dialog, null when none is open.
  const FileDialog* openDialog() const { return openDialog_.get(); }
  // The open question about the unsaved mesh, null when none is open.
  const UnsavedQuestion* question() const { return question_.get(); }
  // kAction... of file_actions.h of the last dialog opened, 0 before one.
  int32_t pendingFileAction() const { return pendingFileAction_; }

  // A file entry of the menu: opens the file dialog over the window;
  // `action` runs when it is accepted. Raises "Dir error" when the working
  // directory cannot be listed (no dialog then).
  void openFileDialog(int32_t action);
  // Runs `proceed` at once unless it would lose an unsaved mesh; then asks
  // first (never at a debug level or in a scripted run): "Discard" runs it,
  // "Save" runs it after the mesh was saved, "Cancel" drops it. Does
  // nothing while a modal is open.
  void unlessUnsavedMeshLost(UnsavedQuestion::Action action, std::function<void()> proceed);

  // Draws the open file dialog in place of the window's frame; false when
  // none is open.
  bool displayOpenDialog();
  // The question's widget pass over the window's frame, when one is open.
  void drawQuestion();
  // The window manager closed the window; GLUT ends the process after this
  // and nothing can be asked. An unsaved mesh is kept as
  // "quorel-unsaved.ns" in the working directory ("quorel-unsaved-2.ns",
  // ... when taken: nothing is overwritten), and `out` says where. A failed
  // save is reported there too.
  void onWindowClosed();

 private:
  // Gives a dispatched node to the open dialog; once it is done, closes it
  // and runs the pending file action with the accepted path.
  void onDialogEvent(const pnt& node);
  // Destroys the dialog; with an accepted path (`outputPath` then) runs the
  // pending file action. An accepted path in a directories-only dialog
  // becomes the configuration path instead.
  void closeFileDialog();
  // Runs `action` on `path` (app/dialog/file_actions.h). Raises the
  // actions' errors; a failed save keeps the old file.
  void runFileAction(int32_t action, const std::string& path);
  // The status line after a file action ran: what was saved, and its size.
  void showSavedStatus(int32_t action, const std::string& path);
  // Gives a dispatched node to the open question (display and reshape go
  // to the window); once answered, closes it and acts on the answer.
  void onQuestionEvent(const pnt& node);
  void closeQuestion();

  AppWindow& window_;
  EventLoop& events_;
  std::ostream& out_;
  const bool scripted_;
  int32_t pendingFileAction_ = 0;
  std::unique_ptr<FileDialog> openDialog_;
  DialogRoute dialogRoute_{*this, &WindowDialogs::onDialogEvent};
  DialogRoute questionRoute_{*this, &WindowDialogs::onQuestionEvent};
  std::unique_ptr<UnsavedQuestion> question_;
  std::function<void()> afterQuestion_;  // what the open question guards
  std::function<void()> afterSave_;      // runs once the next mesh save succeeded
  std::string readOnlyAsked_;  // the read-only file the last save refused: a save to it again replaces it
};

}  // namespace quorel
