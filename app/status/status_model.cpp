/*
 * Keeps the status line's text, optional fraction and error flag; every setter goes through set(),
 * which stores the new state and calls changed only when something differs from what is held.
 */
#include "app/status/status_model.h"

#include <algorithm>
#include <cmath>

namespace quorel {

namespace {
constexpr float kPercent = 100.0f;
}  // namespace

void StatusModel::show(std::string_view text) { set(text, std::nullopt, false); }

void StatusModel::showError(std::string_view text) { set(text, std::nullopt, true); }

void StatusModel::phase(std::string_view caption) { set(caption, std::nullopt, false); }

void StatusModel::progress(float fraction) {
  // A NaN would pass through std::clamp unchanged, so it is dropped here; a valid fraction keeps
  // the current text and error flag.
  if (std::isnan(fraction)) return;
  set(text_, std::clamp(fraction, 0.0f, 1.0f), error_);
}

std::string StatusModel::line() const {
  if (!fraction_) return text_;
  // Rounded down: 0.999 gives 99, so 100 % shows only for a fraction of exactly 1.
  const int percent = static_cast<int>(std::floor(*fraction_ * kPercent));
  return text_ + ": " + std::to_string(percent) + " %";
}

void StatusModel::set(std::string_view text, std::optional<float> fraction, bool error) {
  if (text == text_ && fraction == fraction_ && error == error_) return;
  if (text != text_) text_ = std::string(text);  // a copy first: `text` may view text_
  fraction_ = fraction;
  error_ = error;
  if (changed) changed();
}

}  // namespace quorel
