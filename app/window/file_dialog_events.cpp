// The file dialog's part of the window: opening it for a file action, the
// events it takes while open, and the file action run when it closes.
#include <GL/freeglut.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <utility>

#include "app/app_settings.h"
#include "app/cell_size_setting.h"
#include "app/dialog/file_actions.h"
#include "app/dialog/file_dialog.h"
#include "app/events/event_codes.h"
#include "app/status/status_texts.h"
#include "app/window/app_window.h"
#include "mesh/view/mesh_view.h"
#include "quorel/atomic_file.h"
#include "quorel/error.h"
#include "quorel/settings.h"
#include "scan/pipeline/image_storage.h"

namespace quorel {

void AppWindow::openFileDialog(int32_t action) {
  auto dialog = std::make_unique<FileDialog>(out_, [this] { redisplay(); }, dialogPurposeOf(action));
  dialog->reshape(width(), height());
  openDialog_ = std::move(dialog);
  events_.setInterceptor(&dialogRoute_);
  redisplay();
  pendingFileAction_ = action;
}

void AppWindow::onDialogEvent(const pnt& node) {
  if (!openDialog_) return onEvent(node);
  openDialog_->onEvent(node);
  if (openDialog_->done) closeFileDialog();
}

void AppWindow::closeFileDialog() {
  // What waited for this save goes with the dialog, saved or not.
  const std::function<void()> afterSave = std::exchange(afterSave_, {});
  const bool filesAndDirs = openDialog_->mode == kDialogFilesAndDirs;
  const std::string chosen = openDialog_->accepted ? openDialog_->path : std::string();
  appSettings().outputPath = filesAndDirs ? chosen : std::string();
  events_.setInterceptor(nullptr);
  openDialog_.reset();
  redisplay();
  if (chosen.empty()) return;
  if (filesAndDirs) {
    runFileAction(pendingFileAction_, chosen);  // a failed save raises: nothing more happens
    if (pendingFileAction_ == kActionSaveMesh3ds || pendingFileAction_ == kActionSaveResult) {
      meshUnsaved_ = false;
      if (afterSave) afterSave();
    }
  } else {
    appSettings().configPath = chosen;
    glutSetCursor(GLUT_CURSOR_INHERIT);
  }
  redisplay();
}

void AppWindow::runFileAction(int32_t action, const std::string& path) {
  FileActionTargets targets;
  const bool meshShown = meshView_ && triangleCount(meshView_->root) > 0;
  if (meshShown) targets.model = &meshView_->root;
  if (session_) targets.storage = &session_->storage();
  targets.units = configuredModelUnits(getRoot());
  targets.load = [this](const std::string& input) {
    appSettings().inputPath = input;
    queueEvent(EVENT_READ);
  };
  // A read-only file of the user's is replaced only when the same save is
  // asked for twice in a row.
  std::optional<ReadOnlyReplacement> asked;
  const std::string written = writtenPathOf(action, path);
  if (!written.empty() && isOwnReadOnlyFile(written)) {
    if (std::exchange(readOnlyAsked_, {}) != written) {
      readOnlyAsked_ = written;
      raiseError("write error: %s: the file is read-only, not replaced; save to the same name again to replace it",
                 written.c_str());
    }
    asked.emplace();
  }
  performFileAction(action, path, targets);
  if (action == kActionSaveMesh3ds) {
    // Without a mesh the save wrote nothing: said, not passed over in silence.
    if (!meshShown) raiseError("%s", std::string(kNoMeshToSaveText).c_str());
    // The user typed a suffix that was not written: say where the mesh went.
    if (const std::string note = meshSaveNote(path); !note.empty()) out_ << "\n" << note << "\n" << std::flush;
  }
  showSavedStatus(action, path);
}

}  // namespace quorel
