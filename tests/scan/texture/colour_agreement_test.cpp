// The frames' agreement at a point: an outlier among the frames' colours
// loses its weight, agreeing frames blend as their weights say.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "scan/texture/colour_agreement.h"

namespace quorel {

namespace {

constexpr BlendColour kRed{0.8f, 0.15f, 0.15f, 1}, kPaper{0.9f, 0.9f, 0.9f, 1}, kInk{0.06f, 0.06f, 0.06f, 1};
constexpr double kSpread = 0.15;  // twice the shading and noise between frames

double distance(const BlendColour& a, const BlendColour& b) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

BlendColour shaded(const BlendColour& c, float by) { return {c[0] * by, c[1] * by, c[2] * by, 1}; }

TEST(ColourAgreement, AFrameThatSeesSomethingElseDoesNotPaintThePoint) {
  struct Case {
    const char* what;
    std::vector<FrameSample> samples;
    BlendColour right;
  };
  const Case cases[] = {
      {"the page past the rim, as heavy as any other", {{kRed, 1}, {shaded(kRed, 0.95f), 1}, {kPaper, 1}}, kRed},
      {"the page, heavier than each of the others", {{kRed, 1}, {shaded(kRed, 0.9f), 0.8}, {kPaper, 1.5}}, kRed},
      {"ink where two frames see paper", {{kPaper, 0.7}, {kInk, 1}, {shaded(kPaper, 0.97f), 0.6}}, kPaper},
      {"two frames, the heavier one", {{kInk, 0.4}, {kPaper, 0.6}}, kPaper},
  };
  for (const Case& c : cases) {
    const BlendColour got = agreedColour(c.samples, kSpread);
    // Within the shading between the right frames, far from the outlier.
    EXPECT_LT(distance(got, c.right), 0.1) << c.what;
  }
}

TEST(ColourAgreement, FramesThatAgreeBlendByTheirWeights) {
  const std::vector<FrameSample> samples = {{kRed, 3}, {shaded(kRed, 0.9f), 1}};
  const BlendColour got = agreedColour(samples, kSpread);
  const BlendColour mean = shaded(kRed, 0.975f);  // (3 x 1 + 1 x 0.9) / 4
  EXPECT_LT(distance(got, mean), 0.01);
  // One frame alone gives its own colour, grey frames included.
  const std::vector<FrameSample> one = {{{0.4f, 0, 0, 0}, 0.2}};
  EXPECT_FLOAT_EQ(agreedColour(one, kSpread)[0], 0.4f);
}

}  // namespace

}  // namespace quorel
