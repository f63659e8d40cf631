/*
 * Tests the value helpers the panels' widgets use: slider captions, the slider's scale, parsing of
 * spin-box text, and the length of list-box items.
 */
#include "app/panels/widget_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace quorel {

namespace {

// The value takes six right-aligned columns with three significant digits and switches to exponent
// form when it needs more: 2200 becomes 2.2e+03, and 0 becomes five spaces then 0.
TEST(WidgetValues, SliderCaptionsShowThreeSignificantDigitsInSixColumns) {
  EXPECT_EQ(sliderCaption("mesh_intes", 2200.0f), "mesh_intes:2.2e+03");
  EXPECT_EQ(sliderCaption("Vertex set cube Size", 6.5f), "Vertex set cube Size:   6.5");
  EXPECT_EQ(sliderCaption("image", 0.0f), "image:     0");
  EXPECT_EQ(sliderCaption("Scale", 0.123456f), "Scale: 0.123");
}

TEST(WidgetValues, ALogarithmicSliderFallsBackToLinearWithoutPositiveBounds) {
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    bool stype;
    float min, max, value;
    bool logarithmic;
  } cases[] = {
      {true, 2.1f, 500000.0f, 2200.0f, true},
      {false, 2.1f, 500000.0f, 2200.0f, false},
      {true, 0.0f, 10.0f, 1.0f, false},   // log 0
      {true, -1.0f, 10.0f, 1.0f, false},  // log of a negative
      {true, 1.0f, 10.0f, 0.0f, false},   // value 0
      {true, 1.0f, inf, 2.0f, false},
      {true, 1.0f, 10.0f, std::nanf(""), false},
  };
  // A logarithmic scale needs stype set and min, max and value all finite and above zero.
  // Otherwise toSlider and fromSlider pass values through unchanged.
  for (const auto& c : cases) {
    const SliderScale scale(c.stype, c.min, c.max, c.value);
    EXPECT_EQ(scale.logarithmic(), c.logarithmic) << c.min << " " << c.max << " " << c.value;
    if (c.logarithmic) {
      // On a logarithmic scale the slider position is the natural log of the value, and fromSlider
      // turns it back.
      EXPECT_FLOAT_EQ(scale.toSlider(c.value), std::log(c.value));
      EXPECT_NEAR(scale.fromSlider(scale.toSlider(c.value)), c.value, c.value * 1e-6f);
    } else {
      EXPECT_EQ(scale.toSlider(3.0f), 3.0f);
      EXPECT_EQ(scale.fromSlider(3.0f), 3.0f);
    }
  }
}

TEST(WidgetValues, SpinTextIsANumberOrNothing) {
  EXPECT_EQ(parseSpinText("3.250000"), 3.25f);
  EXPECT_EQ(parseSpinText("  -12 "), -12.0f);
  EXPECT_EQ(parseSpinText("1e3"), 1000.0f);
  // Only one finite number, with optional spaces around it, parses. An empty string, trailing
  // text, a lone sign, nan, inf and 1e99, which overflows a float, all give nullopt.
  for (const char* bad : {"", "   ", "-", "1.5x", "abc", "1 2", "nan", "inf", "1e99"})
    EXPECT_EQ(parseSpinText(bad), std::nullopt) << bad;
}

TEST(WidgetValues, ListBoxItemsAreCutTo63Bytes) {
  EXPECT_EQ(listBoxItem("Solid"), "Solid");
  EXPECT_EQ(listBoxItem(std::string(100, 'x')), std::string(63, 'x'));
}

}  // namespace

}  // namespace quorel
