#pragma once
// The question asked in the window before an action would lose a mesh that
// was made and not saved: "Save", "Discard" or "Cancel", by button or by
// key (S, D, Esc or C). It draws over the window's frame with a widget
// context of its own; while it is open the window hands it every key and
// mouse event, so nothing under it reacts.
//
// Needs the GL context current from construction to destruction.

#include <functional>
#include <string>

#include "app/ui/ui_context.h"
#include "quorel/tree.h"

namespace quorel {

class UnsavedQuestion {
 public:
  // What would lose the mesh.
  enum class Action { Quit, Load, Capture };
  enum class Answer { None, Save, Discard, Cancel };

  // `redisplay` asks the window system for a new frame.
  UnsavedQuestion(Action action, std::function<void()> redisplay);

  // The window's size, pixels: the question stands in its middle.
  void reshape(int w, int h);
  // Keys and mouse; other events are the window's.
  void onEvent(const pnt& node);
  // The widget pass, over what the window drew.
  void drawWidgets();

  Action action;
  Answer answer = Answer::None;  // set once the user chose
  std::string text;              // the question, two lines
  UiContext ui;

 private:
  std::function<void()> redisplay_;
  int width_ = 0;
  int height_ = 0;
  Imath::V2f size_{0.0f};  // the question's measured size, from the last pass
};

}  // namespace quorel
