// The file dialog's part of the window: opening it for a file action, the
// events it takes while open, and the file action run when it closes.
#include <GL/freeglut.h>

#include <filesystem>
#include <string>
#include <utility>

#include "app/app_settings.h"
#include "app/dialog/checkerboard.h"
#include "app/dialog/file_actions.h"
#include "app/dialog/file_dialog.h"
#include "app/events/event_codes.h"
#include "app/window/app_window.h"
#include "mesh/io/export_3ds.h"
#include "mesh/view/mesh_view.h"
#include "quorel/error.h"
#include "scan/store/image_storage.h"

void DialogRoute::onEvent(const pnt& node) { window_.onDialogEvent(node); }

void AppWindow::openFileDialog(int32_t action) {
  auto dialog = std::make_unique<FileDialog>(out_, [this] { redisplay(); });
  dialog->reshape(width, height);
  openDialog = std::move(dialog);
  events.setInterceptor(&dialogRoute_);
  redisplay();
  pendingFileAction = action;
}

void AppWindow::onDialogEvent(const pnt& node) {
  if (!openDialog) return onEvent(node);
  openDialog->onEvent(node);
  if (openDialog->done) closeFileDialog();
}

void AppWindow::closeFileDialog() {
  const bool filesAndDirs = openDialog->mode == kDialogFilesAndDirs;
  const std::string chosen = openDialog->accepted ? openDialog->path : std::string();
  appSettings().outputPath = filesAndDirs ? chosen : std::string();
  events.setInterceptor(nullptr);
  openDialog.reset();
  redisplay();
  if (chosen.empty()) return;
  if (filesAndDirs) {
    runFileAction(pendingFileAction, chosen);
  } else {
    appSettings().configPath = chosen;
    glutSetCursor(GLUT_CURSOR_INHERIT);
  }
  redisplay();
}

void AppWindow::runFileAction(int32_t action, const std::string& path) {
  // A save must not turn "<dir>" into "<dir>.doc" beside it, nor a load
  // read a directory as a frame stream.
  std::error_code ignored;
  if (std::filesystem::is_directory(path, ignored))
    raiseError("%s error: %s: is a directory", action == kActionLoad ? "read" : "write", path.c_str());
  switch (action) {
    case kActionSaveMesh3ds:
      if (meshView) saveModel3ds(meshView->root, mesh3dsSavePath());
      break;
    case kActionSaveResult:
      if (session) session->storage().saveResult(path);
      break;
    case kActionSaveRaw:
      if (session) session->storage().saveRaw(path);
      break;
    case kActionWriteCheckerboard:
      writeCheckerboard(checkerboardSavePath());
      break;
    case kActionLoad:
      appSettings().inputPath = path;
      queueEvent(EVENT_READ);
      break;
    default:
      break;
  }
}
