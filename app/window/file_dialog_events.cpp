// The file dialog's part of the window: opening it for a file action, the
// events it takes while open, and the file action run when it closes.
#include <GL/freeglut.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <system_error>
#include <utility>

#include "app/app_settings.h"
#include "app/cell_size_setting.h"
#include "app/dialog/file_actions.h"
#include "app/dialog/file_dialog.h"
#include "app/events/event_codes.h"
#include "app/status/status_texts.h"
#include "app/window/app_window.h"
#include "app/window/window_dialogs.h"
#include "mesh/io/model_format.h"
#include "mesh/view/mesh_view.h"
#include "quorel/atomic_file.h"
#include "quorel/error.h"
#include "quorel/settings.h"
#include "scan/pipeline/image_storage.h"

namespace quorel {

WindowDialogs::WindowDialogs(AppWindow& window, EventLoop& events, std::ostream& out, bool scripted)
    : window_(window), events_(events), out_(out), scripted_(scripted) {}

WindowDialogs::~WindowDialogs() = default;

void WindowDialogs::openFileDialog(int32_t action) {
  auto dialog = std::make_unique<FileDialog>(out_, [this] { window_.redisplay(); }, dialogPurposeOf(action));
  dialog->reshape(window_.width(), window_.height());
  openDialog_ = std::move(dialog);
  events_.setInterceptor(&dialogRoute_);
  window_.redisplay();
  pendingFileAction_ = action;
}

bool WindowDialogs::displayOpenDialog() {
  if (!openDialog_) return false;
  openDialog_->display();
  return true;
}

void WindowDialogs::onDialogEvent(const pnt& node) {
  if (!openDialog_) return window_.onEvent(node);
  openDialog_->onEvent(node);
  if (openDialog_->done) closeFileDialog();
}

void WindowDialogs::closeFileDialog() {
  // What waited for this save goes with the dialog, saved or not.
  const std::function<void()> afterSave = std::exchange(afterSave_, {});
  const bool filesAndDirs = openDialog_->mode == kDialogFilesAndDirs;
  const std::string chosen = openDialog_->accepted ? openDialog_->path : std::string();
  appSettings().outputPath = filesAndDirs ? chosen : std::string();
  events_.setInterceptor(nullptr);
  openDialog_.reset();
  window_.redisplay();
  if (chosen.empty()) return;
  if (filesAndDirs) {
    runFileAction(pendingFileAction_, chosen);  // a failed save raises: nothing more happens
    if (pendingFileAction_ == kActionSaveMesh3ds || pendingFileAction_ == kActionSaveResult) {
      window_.clearMeshUnsaved();
      if (afterSave) afterSave();
    }
  } else {
    appSettings().configPath = chosen;
    glutSetCursor(GLUT_CURSOR_INHERIT);
  }
  window_.redisplay();
}

void WindowDialogs::runFileAction(int32_t action, const std::string& path) {
  FileActionTargets targets;
  const MeshView* meshView = window_.meshView();
  const bool meshShown = meshView && triangleCount(meshView->root) > 0;
  if (meshShown) targets.model = &meshView->root;
  if (const ScanSession* session = window_.session()) targets.storage = &session->storage();
  targets.units = configuredModelUnits(getRoot());
  targets.load = [this](const std::string& input) {
    appSettings().inputPath = input;
    window_.queueEvent(EVENT_READ);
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

void WindowDialogs::showSavedStatus(int32_t action, const std::string& path) {
  const std::string written = writtenPathOf(action, path);
  if (written.empty()) return;
  std::error_code error;
  const auto bytes = std::filesystem::file_size(written, error);
  if (error) return;
  // A model says in which format and units it went (a name without a
  // suffix became .3ds).
  std::optional<ModelFormat> format;
  if (action == kActionSaveMesh3ds) format = saveFormatOf(written);
  if (action == kActionSaveResult) format = ModelFormat::Intern;
  StatusModel& status = window_.status();
  if (!format) return status.show(savedText(written, static_cast<int64_t>(bytes)));
  status.show(savedModelText(written, static_cast<int64_t>(bytes), formatDescription(*format),
                             unitsOf(*format, configuredModelUnits(getRoot()))));
}

}  // namespace quorel
