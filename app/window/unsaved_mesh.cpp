// The window's part in keeping a made mesh: the actions that would lose it
// unsaved ask first, in a question over the window; a window closed by the
// window manager, which GLUT does not let us refuse, keeps it in a file.
#include <filesystem>
#include <ostream>
#include <string>
#include <system_error>
#include <utility>

#include "app/cell_size_setting.h"
#include "app/dialog/file_actions.h"
#include "app/events/event_codes.h"
#include "app/window/app_window.h"
#include "app/window/window_dialogs.h"
#include "mesh/io/model_saving.h"
#include "mesh/view/mesh_view.h"
#include "quorel/error.h"
#include "quorel/settings.h"

namespace quorel {

namespace {
constexpr int kMaxKeepingFiles = 1000;

// The first of "quorel-unsaved.ns", "quorel-unsaved-2.ns", ... that does
// not exist, as an absolute path.
std::string freeKeepingPath() {
  for (int n = 1; n <= kMaxKeepingFiles; ++n) {
    const std::string name = n == 1 ? "quorel-unsaved.ns" : "quorel-unsaved-" + std::to_string(n) + ".ns";
    std::error_code error;
    const std::filesystem::path path = std::filesystem::absolute(name, error);
    if (error) raiseError("cannot keep the unsaved mesh: %s", error.message().c_str());
    if (!std::filesystem::exists(path, error) && !error) return path.string();
  }
  raiseError("cannot keep the unsaved mesh: %d keeping files exist already", kMaxKeepingFiles);
}
}  // namespace

void WindowDialogs::unlessUnsavedMeshLost(UnsavedQuestion::Action action, std::function<void()> proceed) {
  // One modal at a time: a request queued before it opened is dropped.
  if (question_ || openDialog_) return;
  if (!window_.meshUnsaved() || scripted_ || getDebugLevel() != 0) return proceed();
  question_ = std::make_unique<UnsavedQuestion>(action, [this] { window_.redisplay(); });
  question_->reshape(window_.width(), window_.height());
  afterQuestion_ = std::move(proceed);
  events_.setInterceptor(&questionRoute_);
}

void WindowDialogs::drawQuestion() {
  if (question_) question_->drawWidgets();
}

void WindowDialogs::onQuestionEvent(const pnt& node) {
  if (!question_) return window_.onEvent(node);
  switch (node.child("eventType").rInt()) {
    case EVENT_DISPLAY:
      window_.onEvent(node);  // the window draws the question over its frame: a click lands there
      break;
    case EVENT_RESHAPE:
      window_.onEvent(node);
      question_->reshape(window_.width(), window_.height());
      break;
    default:
      question_->onEvent(node);
      break;
  }
  if (question_ && question_->answer != UnsavedQuestion::Answer::None) closeQuestion();
}

void WindowDialogs::onWindowClosed() {
  const MeshView* meshView = window_.meshView();
  if (!window_.meshUnsaved() || scripted_ || !meshView) return;
  reportFailure(out_, [&] {
    const std::string path = freeKeepingPath();
    saveModel(meshView->root, path, configuredModelUnits(getRoot()));
    window_.clearMeshUnsaved();
    out_ << "\nThe window was closed over an unsaved mesh: it is kept in " << path << "\n" << std::flush;
  });
}

void WindowDialogs::closeQuestion() {
  const UnsavedQuestion::Answer answer = question_->answer;
  std::function<void()> proceed = std::exchange(afterQuestion_, {});
  events_.setInterceptor(nullptr);
  question_.reset();
  window_.redisplay();
  switch (answer) {
    case UnsavedQuestion::Answer::Discard:
      window_.clearMeshUnsaved();
      proceed();
      break;
    case UnsavedQuestion::Answer::Save:
      openFileDialog(kActionSaveMesh3ds);
      afterSave_ = std::move(proceed);
      break;
    case UnsavedQuestion::Answer::Cancel:
    case UnsavedQuestion::Answer::None:
      break;
  }
}

}  // namespace quorel
