#include "detect/contrast.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace quorel {

namespace {

// A frame of dark and bright halves with a few outliers beyond both.
cImage<float> twoLevels(float dark, float bright) {
  cImage<float> image(10, 100);
  float* p = image.dataPtr();
  for (int i = 0; i < 1000; ++i) p[i] = (i % 100) < 50 ? dark : bright;
  p[0] = 0, p[999] = 255;  // fewer than 2 %: ignored by the percentiles
  return image;
}

TEST(StretchContrast, LowContrastReachesFullContrastAboutItsDarkLevel) {
  struct Case {
    float dark, bright, gain;
  };
  const Case cases[] = {
      {60, 218, 215.0f / 158},  // a printed page under room light
      {55, 135, 215.0f / 80},   // a dim room
      {100, 140, 4},            // the gain stops at 4
  };
  for (const Case& c : cases) {
    cImage<float> image = twoLevels(c.dark, c.bright);
    EXPECT_FLOAT_EQ(stretchContrast(image), c.gain) << c.dark;
    EXPECT_FLOAT_EQ(image.dataPtr()[1], c.dark) << c.dark;
    EXPECT_NEAR(image.dataPtr()[99], c.dark + (c.bright - c.dark) * c.gain, 1e-3) << c.dark;
  }
}

TEST(StretchContrast, FullContrastAndFlatFramesStayExactlyAsTheyAre) {
  for (const auto& [dark, bright] : {std::pair{15.0f, 230.0f}, std::pair{0.0f, 255.0f}, std::pair{100.0f, 110.0f}}) {
    cImage<float> image = twoLevels(dark, bright);
    const std::vector<float> before(image.dataPtr(), image.dataPtr() + 1000);
    EXPECT_EQ(stretchContrast(image), 1.0f) << dark;
    EXPECT_TRUE(std::equal(before.begin(), before.end(), image.dataPtr())) << dark;
  }
  cImage<float> empty;
  EXPECT_EQ(stretchContrast(empty), 1.0f);
}

}  // namespace

}  // namespace quorel
