/*
 * Tests the minimisers. powellFit moves a float point in place from per-parameter starting steps
 * until the value changes by less than a tolerance, then returns the final value and the number of
 * passes. bracketMinimum, brent and lineMinimize are the one-dimensional searches, tested on their
 * own. Failures throw NumericFailure with fixed messages, checked through thrownAs, and an
 * objective may itself call powellFit.
 */
#include "detect/minimize.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/thrown.h"

namespace quorel {

TEST(MinimizeTest, PowellFitFindsQuadraticMinimum) {
  float point[2] = {0, 0};
  float steps[2] = {0.001f, 0.001f};
  int evaluations = 0;
  // The bowl's minimum is (1, -2), where its value is 0.
  const auto bowl = [](std::span<const float> p) { return (p[0] - 1) * (p[0] - 1) + (p[1] + 2) * (p[1] + 2); };
  const PowellResult r = powellFit(point, steps, 0.02f, [&](std::span<const float> p) {
    ++evaluations;
    return bowl(p);
  });
  EXPECT_NEAR(point[0], 1, 1e-3);
  EXPECT_NEAR(point[1], -2, 1e-3);
  EXPECT_LT(r.value, 1e-5);
  EXPECT_EQ(r.value, bowl(point));  // the value reported is the one at the point returned
  EXPECT_LE(r.iterations, 5);
  // Line searches find a bowl's minimum in a few passes (113 evaluations
  // today); stepping blindly from steps of 0.001 would take thousands.
  EXPECT_LE(evaluations, 200);
}

TEST(MinimizeTest, SixParametersOfDifferentScales) {
  // Shaped like the pose fit: six coupled parameters, tiny first steps.
  const float target[6] = {0.4f, -0.7f, 0.1f, -5.5f, -3.0f, -22.0f};
  float point[6] = {0, 0, 0, -5, -2.5f, -20};
  float steps[6] = {0.001f, 0.001f, 0.001f, 0.001f, 0.001f, 0.001f};
  const PowellResult r = powellFit(point, steps, 1e-6f, [&](std::span<const float> p) {
    float sum = 0;
    for (int i = 0; i < 6; ++i) {
      // Each term couples p[i] with p[i + 1], wrapping from 5 to 0, with weight i + 1. The minimum
      // is still at target, where every d is 0, but no parameter can be fitted on its own axis.
      const float d = p[i] - target[i] + 0.3f * (p[(i + 1) % 6] - target[(i + 1) % 6]);
      sum += (i + 1) * d * d;
    }
    return sum;
  });
  // A loose 2e-2 bound, because the parameters are floats and the objective is summed in float.
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(point[i], target[i], 2e-2) << i;
  EXPECT_LT(r.value, 1e-3);
}

TEST(MinimizeTest, ConstantFunctionStopsAfterOnePass) {
  float point[3] = {1, 2, 3};
  float steps[3] = {0.001f, 0.001f, 0.001f};
  // A constant objective can never be lowered, so the first pass already meets the tolerance and
  // reports a pass count of 1.
  const PowellResult r = powellFit(point, steps, 0.02f, [](std::span<const float>) { return 4.0f; });
  EXPECT_EQ(r.iterations, 1);
  EXPECT_EQ(r.value, 4.0f);
}

TEST(MinimizeTest, BracketContainsTheMinimum) {
  // The search starts at 0 with a first step of 1 towards a minimum at 5. The result must hold bx
  // between ax and cx, with fb no higher than either end.
  const Bracket b = bracketMinimum(0, 1, [](float x) { return (x - 5) * (x - 5); });
  EXPECT_LT(std::fmin(b.ax, b.cx), 5);
  EXPECT_GT(std::fmax(b.ax, b.cx), 5);
  // The product is positive only when bx lies strictly between ax and cx, in either order.
  EXPECT_TRUE((b.bx - b.ax) * (b.cx - b.bx) > 0);  // bx between the others
  EXPECT_LE(b.fb, b.fa);
  EXPECT_LE(b.fb, b.fc);
  // Uphill start: the search turns round.
  const Bracket back = bracketMinimum(0, 1, [](float x) { return (x + 3) * (x + 3); });
  EXPECT_LT(std::fmin(back.ax, back.cx), -3);
  EXPECT_GT(std::fmax(back.ax, back.cx), -3);
}

TEST(MinimizeTest, BrentClosesInOnTheMinimum) {
  // The bracket (0, 1, 5) around the minimum at 2, with tolerance 2e-4.
  const LineMinimum m = brent(
      0, 1, 5, [](float x) { return (x - 2) * (x - 2); }, 2.0e-4f);
  EXPECT_NEAR(m.xmin, 2, 1e-3);
  EXPECT_NEAR(m.value, 0, 1e-6);
  // |x - 1.25| has a kink that no parabola fits, yet the minimum must still be found within 1e-3.
  const LineMinimum kink = brent(
      -1, 0.5f, 4, [](float x) { return std::fabs(x - 1.25f); }, 2.0e-4f);
  EXPECT_NEAR(kink.xmin, 1.25f, 1e-3);
}

TEST(MinimizeTest, LineMinimizeScalesTheDirection) {
  // Along q = p + s * xi the objective is (s - 3)^2 + s^2, lowest at s = 1.5 with value 2.25 +
  // 2.25 = 4.5. Both p and xi are rewritten, and xi is scaled by s to (1.5, 1.5).
  std::vector<float> p = {0, 0}, xi = {1, 1};
  const float value =
      lineMinimize(p, xi, [](std::span<const float> q) { return (q[0] - 3) * (q[0] - 3) + q[1] * q[1]; });
  EXPECT_NEAR(p[0], 1.5f, 1e-3);
  EXPECT_NEAR(p[1], 1.5f, 1e-3);
  EXPECT_NEAR(xi[0], 1.5f, 1e-3);
  EXPECT_NEAR(value, 4.5f, 1e-3);
}

TEST(MinimizeTest, NanObjectiveThrowsInsteadOfSpinning) {
  float point[2] = {0, 0};
  float steps[2] = {0.001f, 0.001f};
  int evaluations = 0;
  const std::string message = thrownAs<NumericFailure>([&] {
    powellFit(point, steps, 0.02f, [&](std::span<const float> p) {
      ++evaluations;
      // Any step past 0.0005 in x, the downhill direction, returns NaN; fewer than 100 evaluations
      // shows the fit throws at once instead of searching on.
      return p[0] > 0.0005f ? NAN : 1.0f - p[0];
    });
  });
  EXPECT_EQ(message, "powell objective is not a number.");
  EXPECT_LT(evaluations, 100);
}

TEST(MinimizeTest, UnmetToleranceHitsThePassLimit) {
  // A negative tolerance can never be met: the 400th pass reports the limit
  // (not a hang, not an exit).
  float point[2] = {0, 0};
  float steps[2] = {0.001f, 0.001f};
  int evaluations = 0;
  const std::string message = thrownAs<NumericFailure>([&] {
    powellFit(point, steps, -1, [&](std::span<const float> p) {
      ++evaluations;
      return (p[0] - 1) * (p[0] - 1) + p[1] * p[1];
    });
  });
  EXPECT_EQ(message, "powell exceeding maximum iterations.");
  // More than 800 evaluations shows all 400 passes really ran before the throw.
  EXPECT_GT(evaluations, 400 * 2);
}

TEST(MinimizeTest, ObjectiveMayRunItsOwnMinimisation) {
  float point[1] = {0};
  float steps[1] = {0.01f};
  powellFit(point, steps, 1e-6f, [](std::span<const float> p) {
    float inner[1] = {0};
    float innerSteps[1] = {0.01f};
    const float offset = p[0];
    // The inner minimum value is 1 for every offset, so the outer objective is (p - 3)^2 + 1 and
    // its minimum stays at 3.
    const PowellResult r = powellFit(
        inner, innerSteps, 1e-6f, [offset](std::span<const float> q) { return (q[0] - offset) * (q[0] - offset) + 1; });
    return (p[0] - 3) * (p[0] - 3) + r.value;
  });
  EXPECT_NEAR(point[0], 3, 1e-2);
}

}  // namespace quorel
