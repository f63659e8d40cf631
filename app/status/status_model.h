#pragma once
// What the status line at the bottom of the window says: the stage the
// scan is in with its progress, a result, or the last failure the user
// should know of. The window feeds it (its own stages, and every phase a
// long operation announces through progressTitle / progressValue) and
// draws it (status_overlay.h).

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quorel {

class StatusModel {
 public:
  // A stage or a result: the new line, without a fraction, not an error.
  void show(std::string_view text);
  // A failure: the new line, drawn in the error colour until the next one.
  void showError(std::string_view text);
  // A phase of a long operation begins (progressTitle): its caption, no
  // fraction known yet.
  void phase(std::string_view caption);
  // The part of the phase done, 0 to 1 (progressValue); values outside are
  // clamped, a value that is not a number is ignored.
  void progress(float fraction);

  const std::string& text() const { return text_; }
  std::optional<float> fraction() const { return fraction_; }
  bool isError() const { return error_; }
  // The line as drawn: the text, then ": 40 %" while a fraction is known
  // (rounded down, so 100 % means done).
  std::string line() const;

  // Called after every change of the line (the window redraws); never for
  // a setter that leaves the line as it was, so that a failure repeated by
  // every frame does not ask for frames without end.
  std::function<void()> changed;

 private:
  void set(std::string_view text, std::optional<float> fraction, bool error);

  std::string text_;
  std::optional<float> fraction_;
  bool error_ = false;
};

}  // namespace quorel
