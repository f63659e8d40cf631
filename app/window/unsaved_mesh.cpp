// The window's part in keeping a made mesh: the actions that would lose it
// unsaved ask first, in a question over the window; a window closed by the
// window manager, which GLUT does not let us refuse, keeps it in a file.
#include <filesystem>
#include <ostream>
#include <string>
#include <system_error>
#include <utility>

#include "app/dialog/file_actions.h"
#include "app/events/event_codes.h"
#include "app/window/app_window.h"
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

void AppWindow::unlessUnsavedMeshLost(UnsavedQuestion::Action action, std::function<void()> proceed) {
  // One modal at a time: a request queued before it opened is dropped.
  if (question_ || openDialog_) return;
  if (!meshUnsaved_ || scripted_ || getDebugLevel() != 0) return proceed();
  question_ = std::make_unique<UnsavedQuestion>(action, [this] { redisplay(); });
  question_->reshape(width(), height());
  afterQuestion_ = std::move(proceed);
  events_.setInterceptor(&questionRoute_);
}

void AppWindow::onQuestionEvent(const pnt& node) {
  if (!question_) return onEvent(node);
  switch (node.child("eventType").rInt()) {
    case EVENT_DISPLAY:
      onEvent(node);  // the window draws the question over its frame: a click lands there
      break;
    case EVENT_RESHAPE:
      onEvent(node);
      question_->reshape(width(), height());
      break;
    default:
      question_->onEvent(node);
      break;
  }
  if (question_ && question_->answer != UnsavedQuestion::Answer::None) closeQuestion();
}

void AppWindow::onWindowClosed() {
  if (!meshUnsaved_ || scripted_ || !meshView_) return;
  reportFailure(out_, [this] {
    const std::string path = freeKeepingPath();
    saveModel(meshView_->root, path);
    meshUnsaved_ = false;
    out_ << "\nThe window was closed over an unsaved mesh: it is kept in " << path << "\n" << std::flush;
  });
}

void AppWindow::closeQuestion() {
  const UnsavedQuestion::Answer answer = question_->answer;
  std::function<void()> proceed = std::exchange(afterQuestion_, {});
  events_.setInterceptor(nullptr);
  question_.reset();
  redisplay();
  switch (answer) {
    case UnsavedQuestion::Answer::Discard:
      meshUnsaved_ = false;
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
