#include "geometry/lens_model.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quorel {

namespace {

using Imath::V2d;

// The inverse undoes the detection's correction, also far from the centre;
// for k = 0 the replaced quadratic term (1e-4) moves the far corners by
// about 0.03 px. The forward map here is written out on its own, so that a
// wrong coefficient in the model cannot hide behind its own inverse.
TEST(LensModel, InverseUndoesTheDetectionsCorrection) {
  for (const float centerFact : {0.35f, 0.45f, 0.5f, 0.55f, 0.65f}) {
    const LensModel lens(320, 240, centerFact, 640);
    const double k = (centerFact - 0.5) * -4;
    for (const V2d& raw : {V2d{10, 12}, V2d{320, 240}, V2d{600, 50}, V2d{321, 240}}) {
      const double dx = raw[0] - 320, dy = raw[1] - 240;
      const double rho = std::hypot(dx, dy) * 2 / 640;
      const double f = (1 - k) + k * rho;
      const V2d back = lens.rawPixel({320 + dx * f, 240 + dy * f});
      EXPECT_NEAR(back[0], raw[0], 0.05) << centerFact;
      EXPECT_NEAR(back[1], raw[1], 0.05) << centerFact;
    }
  }
  const LensModel none(320, 240, 0.5f, 640);
  EXPECT_EQ(none.a(), 1e-4);
  EXPECT_EQ(none.b(), 1.0);
}

TEST(LensModel, CoefficientOfTheLensFactor) {
  const struct { float centerFact, k; } cases[] = {{0.5f, 0}, {0.75f, -1}, {0.25f, 1}, {0.45f, 0.2f}, {0.58f, -0.32f}};
  for (const auto& c : cases) EXPECT_NEAR(lensCoefficient(c.centerFact), c.k, 1e-6f) << c.centerFact;
}

// With centerFact 0.75 (k = -1) the scale is 2 - rho, rho = |q - c| 2 /
// 640: the centre and a point 320 px out stay where they are, a point 160
// px out moves out by half its distance.
TEST(LensModel, ForwardMapOfAKnownLens) {
  const LensModel lens(320, 240, 0.75f, 640);
  const struct {
    V2d raw, corrected;
  } cases[] = {
      {{320, 240}, {320, 240}},  // the centre
      {{640, 240}, {640, 240}},  // rho = 1
      {{320, 560}, {320, 560}},  // rho = 1 downwards
      {{480, 240}, {560, 240}},  // rho = 1/2: scale 1.5
      {{320, 160}, {320, 100}},  // rho = 1/4 upwards: scale 1.75
  };
  for (const auto& c : cases) {
    const V2d p = lens.correctedPixel(c.raw);
    EXPECT_NEAR(p.x, c.corrected.x, 1e-9) << c.raw;
    EXPECT_NEAR(p.y, c.corrected.y, 1e-9) << c.raw;
  }
  const LensModel plain(320, 240, 0.5f, 640);
  EXPECT_EQ(plain.correctedPixel({17.25, 400.5}), V2d(17.25, 400.5));
}

// Raw -> corrected -> raw over the lens factors a detection fits and the
// radii of a 640 x 480 frame (its corners 400 px out), in several
// directions; and corrected -> raw -> corrected within half a width, beyond
// which a strong pincushion's inverse has no real root.
TEST(LensModel, ForwardAndInverseRoundTrip) {
  const struct {
    float centerFact;
    double tolerance;  // px; k = 0 inverts with the replaced quadratic term
  } lenses[] = {{0.35f, 1e-9},   {0.42f, 1e-9}, {0.47f, 1e-9}, {0.4999f, 1e-9}, {0.5f, 0.06},
                {0.5001f, 1e-9}, {0.53f, 1e-9}, {0.58f, 1e-9}, {0.65f, 1e-9}};
  const double radii[] = {0, 0.5, 20, 160, 320, 400};
  const V2d directions[] = {{1, 0}, {0, -1}, {0.6, 0.8}, {-0.8, 0.6}, {-std::sqrt(0.5), -std::sqrt(0.5)}};
  for (const auto& l : lenses) {
    const LensModel lens = LensModel::ofFrame(640, 480, l.centerFact);
    for (const double radius : radii)
      for (const V2d& d : directions) {
        const V2d raw = V2d(320, 240) + d * radius;
        const V2d there = lens.rawPixel(lens.correctedPixel(raw));
        EXPECT_NEAR(there.x, raw.x, l.tolerance) << l.centerFact << " " << raw;
        EXPECT_NEAR(there.y, raw.y, l.tolerance) << l.centerFact << " " << raw;
        if (radius > 320) continue;
        const V2d back = lens.correctedPixel(lens.rawPixel(raw));
        EXPECT_NEAR(back.x, raw.x, l.tolerance) << l.centerFact << " " << raw;
        EXPECT_NEAR(back.y, raw.y, l.tolerance) << l.centerFact << " " << raw;
      }
  }
  EXPECT_FALSE(std::isfinite(LensModel::ofFrame(640, 480, 0.65f).rawPixel({720, 240}).x));
}

// The square term s adds s rho^2 to the scale: without the linear term
// (centerFact 0.5) a raw pixel 320 px out (rho = 1) moves to 1 + s times
// its radius, one 160 px out to 1 + s / 4 times.
TEST(LensModel, ForwardMapOfASquareTerm) {
  const LensModel lens(320, 240, 0.5f, 640, 0.25);
  EXPECT_EQ(lens.square(), 0.25);
  EXPECT_NEAR(lens.correctedPixel({640, 240}).x, 320 + 320 * 1.25, 1e-9);
  EXPECT_NEAR(lens.correctedPixel({320, 400}).y, 240 + 160 * 1.0625, 1e-9);
  EXPECT_EQ(lens.correctedPixel({320, 240}), V2d(320, 240));
  EXPECT_EQ(lens.rawPixel({320, 240}), V2d(320, 240));
}

// Both ways over the square terms a strong barrel needs (with the factor
// the fit pairs them with) and some beyond, to the frame's corners: the
// Newton steps reach the cubic's root.
TEST(LensModel, SquareTermRoundTrip) {
  const struct {
    float centerFact;
    double square;
  } lenses[] = {{0.5f, 0.15}, {0.51f, 0.2}, {0.47f, 0.05}, {0.45f, -0.05}, {0.53f, 0.27}, {0.5f, -0.02}};
  const V2d directions[] = {{1, 0}, {0, -1}, {0.6, 0.8}, {-std::sqrt(0.5), -std::sqrt(0.5)}};
  for (const auto& l : lenses) {
    const LensModel lens = LensModel::ofFrame(640, 480, l.centerFact, l.square);
    for (const double radius : {0.5, 20.0, 160.0, 320.0, 400.0})
      for (const V2d& d : directions) {
        const V2d raw = V2d(320, 240) + d * radius;
        const V2d there = lens.rawPixel(lens.correctedPixel(raw));
        EXPECT_NEAR(there.x, raw.x, 1e-9) << l.centerFact << " " << l.square << " " << raw;
        EXPECT_NEAR(there.y, raw.y, 1e-9) << l.centerFact << " " << l.square << " " << raw;
        // The carving's factor is the same inverse.
        const V2d corrected = lens.correctedPixel(raw);
        const double f = lens.rawFactor((corrected - V2d(320, 240)).length());
        EXPECT_NEAR(320 + (corrected.x - 320) * f, raw.x, 1e-9);
      }
  }
}

// The division term: its forward scale grows without bound towards
// rho = 1 / sqrt(-d), and the inverse (the quadratic's root, polished by the
// Newton steps with a square term beside it) finds the raw pixel again out
// to the frame's corners, over the terms wide-angle lenses take and the
// range's ends.
TEST(LensModel, DivisionTermForwardMapAndRoundTrip) {
  const LensModel pure(320, 240, 0.5f, 640, 0, -0.36);
  EXPECT_EQ(pure.division(), -0.36);
  EXPECT_NEAR(pure.correctedPixel({640, 240}).x, 320 + 320 / (1 - 0.36), 1e-9);
  EXPECT_NEAR(pure.correctedPixel({320, 400}).y, 240 + 160 / (1 - 0.36 * 0.25), 1e-9);
  EXPECT_EQ(pure.correctedPixel({320, 240}), V2d(320, 240));
  EXPECT_EQ(pure.rawPixel({320, 240}), V2d(320, 240));

  const struct {
    float centerFact;
    double square, division;
  } lenses[] = {{0.5f, 0, -0.36}, {0.52f, 0, -0.3}, {0.48f, 0.05, -0.4}, {0.5f, 0, kLeastLensDivision},
                {0.5f, 0, kMostLensDivision}, {0.51f, -0.05, 0.1}};
  const V2d directions[] = {{1, 0}, {0, -1}, {0.6, 0.8}, {-std::sqrt(0.5), -std::sqrt(0.5)}};
  for (const auto& l : lenses) {
    const LensModel lens = LensModel::ofFrame(640, 480, l.centerFact, l.square, l.division);
    for (const double radius : {0.5, 20.0, 160.0, 320.0, 400.0})
      for (const V2d& d : directions) {
        const V2d raw = V2d(320, 240) + d * radius;
        const V2d corrected = lens.correctedPixel(raw);
        const V2d there = lens.rawPixel(corrected);
        EXPECT_NEAR(there.x, raw.x, 1e-6) << l.centerFact << " " << l.division << " " << raw;
        EXPECT_NEAR(there.y, raw.y, 1e-6) << l.centerFact << " " << l.division << " " << raw;
      }
  }
}

// A lens without a division term is the two-term lens to the bit.
TEST(LensModel, NoDivisionTermChangesNothing) {
  const LensModel two = LensModel::ofFrame(640, 480, 0.47f, 0.12);
  const LensModel three = LensModel::ofFrame(640, 480, 0.47f, 0.12, 0.0);
  for (const V2d& raw : {V2d(10, 20), V2d(600, 470), V2d(333, 250)}) {
    EXPECT_EQ(two.correctedPixel(raw), three.correctedPixel(raw));
    EXPECT_EQ(two.rawPixel(raw), three.rawPixel(raw));
  }
}

// The fit corrects about the frame's exact middle; a detection states its
// centre in whole pixels (integer halves), and the back-projection inverts
// about that.
TEST(LensModel, CentresOfFrameAndPose) {
  EXPECT_EQ(LensModel::frameCentre(641, 481), V2d(320.5, 240.5));
  const LensModel fit = LensModel::ofFrame(641, 481, 0.45f);
  EXPECT_EQ(V2d(fit.centerX(), fit.centerY()), V2d(320.5, 240.5));
  EXPECT_EQ(fit.correctedPixel({320.5, 240.5}), V2d(320.5, 240.5));

  CameraPose pose;
  pose.centerX = 320;
  pose.centerY = 240;
  pose.centerFact = 0.45;
  const LensModel stated = LensModel::ofPose(pose, 641);
  EXPECT_EQ(V2d(stated.centerX(), stated.centerY()), V2d(320, 240));
  EXPECT_EQ(stated.b(), 1.0 - lensCoefficient(0.45f));
  EXPECT_EQ(stated.invWid(), 2.0 / 641);
  EXPECT_EQ(stated.rawPixel({320, 240}), V2d(320, 240));
  EXPECT_EQ(stated.square(), 0);
  pose.lensSquare = 0.125;
  EXPECT_EQ(LensModel::ofPose(pose, 641).square(), 0.125);
  EXPECT_EQ(stated.division(), 0);
  pose.lensDivision = -0.375;
  EXPECT_EQ(LensModel::ofPose(pose, 641).division(), -0.375);
}

}  // namespace

}  // namespace quorel
