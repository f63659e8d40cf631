#pragma once
// How the panels show and read widget values, apart from the drawing.

#include <optional>
#include <string>
#include <string_view>

namespace quorel {

// A slider's caption: `caption`, ":", then the value with 3 significant
// digits right-aligned in at least 6 characters (2200 shows as "2.2e+03",
// 6.5 as "   6.5").
std::string sliderCaption(std::string_view caption, float value);

// The scale a slider works on: the natural logarithm for a logarithmic
// slider ("stype" present), linear otherwise. A logarithmic slider whose
// bounds or value are not all positive and finite has no logarithm: it
// works linearly.
class SliderScale {
 public:
  SliderScale(bool logarithmic, float minimum, float maximum, float value);
  bool logarithmic() const { return logarithmic_; }
  float toSlider(float value) const;
  float fromSlider(float position) const;
  // The finest step of the slider's position per pixel dragged, 0 for
  // none: a logarithmic slider changes its value by at most 1 % a pixel, so
  // that a range of many decades ("view"/"Scale" 0.1 to 40) is set by hand
  // rather than jumped across.
  float finestStep() const;

 private:
  bool logarithmic_;
};

// The number a spin field's text holds: a decimal float, optionally
// surrounded by blanks, finite. Anything else: none.
std::optional<float> parseSpinText(std::string_view text);

// A list box item: the text cut to 63 bytes.
std::string listBoxItem(std::string_view text);

}  // namespace quorel
