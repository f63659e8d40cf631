/*
 * Asks whether to save, discard or cancel before an action loses an unsaved mesh, and turns keys
 * and clicks into an Answer. The text is built once from the Action. Keys map straight to answers,
 * and a mouse press gets an immediate widget pass in which the three buttons set answer. The
 * question is centred by the size the previous pass measured.
 */
#include "app/dialog/unsaved_question.h"

#include <cctype>
#include <utility>

#include "app/dialog/modal_input.h"
#include "app/events/event_codes.h"

namespace quorel {

namespace {
constexpr int kQuestionFlags = 0x552;  // vertical from the top left
constexpr int kAnswersFlags = 0x554;   // horizontal from the top left
constexpr int kKeyEscape = 27;

int32_t intField(const pnt& node, std::string_view key) { return node.child(key).rInt(); }

const char* consequence(UnsavedQuestion::Action action) {
  switch (action) {
    case UnsavedQuestion::Action::Quit:
      return "Quit and lose it?";
    case UnsavedQuestion::Action::Load:
      return "Load another file and lose it?";
    case UnsavedQuestion::Action::Capture:
      return "Start a new capture and lose it?";
  }
  // Reached only for a value outside the enum.
  return "";
}

UnsavedQuestion::Answer answerOfKey(int key) {
  // toupper lets lowercase letters work too; Esc's code is unchanged by it.
  switch (std::toupper(key)) {
    case 'S':
      return UnsavedQuestion::Answer::Save;
    case 'D':
      return UnsavedQuestion::Answer::Discard;
    case 'C':
    case kKeyEscape:
      return UnsavedQuestion::Answer::Cancel;
    default:
      return UnsavedQuestion::Answer::None;
  }
}
}  // namespace

UnsavedQuestion::UnsavedQuestion(Action action, std::function<void()> redisplay)
    : action(action),
      text(std::string("The mesh is not saved.\n") + consequence(action)),
      redisplay_(std::move(redisplay)) {}

void UnsavedQuestion::reshape(int w, int h) {
  width_ = std::max(w, 0);
  height_ = std::max(h, 0);
  ui.reshape(width_, height_);
  redisplay_();
}

void UnsavedQuestion::onEvent(const pnt& node) {
  switch (intField(node, "eventType")) {
    case EVENT_KEYBOARD:
      // Every key sets answer, so a key with no meaning sets it back to None.
      answer = answerOfKey(intField(node, "key") & 0xFF);
      break;
    case EVENT_MOUSE_BUTTON:
      if (giveMouseButton(ui, node)) drawWidgets();
      break;
    case EVENT_MOUSE_MOTION:
      ui.mouseMotion(intField(node, "x"), intField(node, "y"));
      break;
    default:
      // Other events return without asking for a frame.
      return;
  }
  redisplay_();
}

void UnsavedQuestion::drawWidgets() {
  UiPass pass(ui);
  if (!pass.open()) return;
  // In the middle of the window, by the size the last pass measured.
  const Imath::V2f middle(static_cast<float>(width_) / 2.0f, static_cast<float>(height_) / 2.0f);
  // The first pass has a zero size and places the box at the centre point. Once it has been
  // measured, the next pass centres it: an 800×600 window and a 300×100 box give
  // (250,250)–(550,350).
  const Imath::Box2f place(middle - size_ / 2.0f, middle + size_ / 2.0f);
  {
    const UiScope scope(ui, "question");
    ui.beginGroup("place", kLayoutNone, &place);
    ui.beginFrame("box", kQuestionFlags);
    ui.label(text, 0, "text");
    ui.beginGroup("answers", kAnswersFlags);
    if (ui.button("Save", "Save")) answer = Answer::Save;
    if (ui.button("Discard", "Discard")) answer = Answer::Discard;
    if (ui.button("Cancel", "Cancel")) answer = Answer::Cancel;
    ui.endGroup();
    const Imath::Box2f box = ui.endFrame();
    // An empty box stores zero, so the next pass does not centre by a stale size.
    size_ = box.isEmpty() ? Imath::V2f(0.0f) : box.size();
    ui.endGroup();
  }
  pass.finish();
  // Asks for one more frame until the measured size stops changing.
  if (!ui.layoutSettled()) redisplay_();
}

}  // namespace quorel
