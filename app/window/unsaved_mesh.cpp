// The window's part in keeping a made mesh: the actions that would lose it
// unsaved ask first, in a question over the window.
#include <utility>

#include "app/dialog/file_actions.h"
#include "app/events/event_codes.h"
#include "app/window/app_window.h"
#include "quorel/settings.h"

namespace quorel {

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
