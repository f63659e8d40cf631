/*
 * Formats slider captions, maps slider positions to and from a natural-log scale, parses
 * spin-field text and cuts list-box items; each is a pure function, and the panels call them with
 * no state shared between calls.
 */
#include "app/panels/widget_values.h"

#include <charconv>
#include <cmath>
#include <iomanip>
#include <sstream>

namespace quorel {

namespace {
constexpr int kCaptionPrecision = 3;
constexpr int kCaptionWidth = 6;
constexpr std::size_t kListItemMax = 63;
// log1p(0.01) is about 0.00995 in log units, so one pixel's step multiplies the value by at most
// 1.01.
constexpr float kMostLogSliderChange = 0.01f;  // of a logarithmic slider's value per pixel

bool positiveFinite(float v) { return std::isfinite(v) && v > 0.0f; }
}  // namespace

std::string sliderCaption(std::string_view caption, float value) {
  std::ostringstream text;
  text << caption << ":" << std::setprecision(kCaptionPrecision) << std::setw(kCaptionWidth) << value;
  return text.str();
}

// The log scale is kept only when the minimum, maximum and value are all positive and finite, so
// log never sees 0, a negative or NaN; a minimum of 0, for example, turns a requested log slider
// linear.
SliderScale::SliderScale(bool logarithmic, float minimum, float maximum, float value)
    : logarithmic_(logarithmic && positiveFinite(minimum) && positiveFinite(maximum) && positiveFinite(value)) {}

float SliderScale::toSlider(float value) const { return logarithmic_ ? std::log(value) : value; }
float SliderScale::fromSlider(float position) const { return logarithmic_ ? std::exp(position) : position; }
float SliderScale::finestStep() const { return logarithmic_ ? std::log1p(kMostLogSliderChange) : 0.0f; }

std::optional<float> parseSpinText(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return std::nullopt;
  const auto last = text.find_last_not_of(" \t");
  // last is always found when first is, so this view holds the number without its blanks: " 2.5 "
  // becomes "2.5", which from_chars needs because it skips no whitespace.
  const std::string_view number = text.substr(first, last - first + 1);
  float value = 0.0f;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  // Rejects partial parses ("2.5x" stops at the x), range errors and infinities; from_chars also
  // refuses a leading '+'.
  if (error != std::errc() || end != number.data() + number.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

// substr clamps to the text's length, so shorter text is kept whole.
std::string listBoxItem(std::string_view text) { return std::string(text.substr(0, kListItemMax)); }

}  // namespace quorel
