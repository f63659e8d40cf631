#include "detect/pose_fit.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "detect/detection.h"
#include "detect/initial_pose.h"
#include "geometry/lens_model.h"
#include "geometry/pose_matrix.h"
#include "tests/detect/synth_views.h"

namespace quorel {

namespace {

synth::SynthCamera camera(double lensFactor) {
  return synth_views::cameraOf({.fov = 50, .lensFactor = lensFactor, .pageAzimuth = 23, .elevation = 47, .distance = 23});
}

// The raw pixels of every corner, lens included, from the synthetic camera's
// own lens inverse.
CornerGrid rawCorners(const synth::SynthCamera& cam) {
  CornerGrid g;
  for (int r = 0; r < kGridRows; ++r)
    for (int c = 0; c < kGridColumns; ++c) {
      const std::optional<Imath::V2d> p = cam.project(Imath::V3d(c, r, 0));
      if (!p) throw "corner behind the camera";
      g[r][c] = {static_cast<float>(p->x), static_cast<float>(p->y)};
    }
  return g;
}

}  // namespace

TEST(PoseFitTest, ProjectedCornersAgreeWithTheLensModel) {
  // The corners fed to the fitter pass back through the lens correction to
  // the pinhole pixels the pose gives.
  const synth::SynthCamera cam = camera(0.4875);
  const CornerGrid corners = rawCorners(cam);
  for (auto [c, r] : {std::pair{0, 0}, {11, 0}, {5, 3}, {11, 6}}) {
    const Imath::V2d raw(corners[r][c].x, corners[r][c].y);
    const std::optional<Imath::V2d> back = cam.distortLens(cam.correctLens(raw));
    ASSERT_TRUE(back.has_value());
    EXPECT_NEAR(back->x, raw.x, 1e-3);
    EXPECT_NEAR(back->y, raw.y, 1e-3);
  }
}

TEST(PoseFitTest, ErrorVanishesAtTheTruePoseWithTheLens) {
  for (double lensFactor : {0.5, 0.4875, 0.5125}) {
    const synth::SynthCamera cam = camera(lensFactor);
    const CameraPose t = cam.detectionPose();
    const CornerGrid corners = rawCorners(cam);
    PoseFitter fitter(640, 480, corners, static_cast<int>(t.scaleX), static_cast<int>(t.scaleY));
    const float p[6] = {static_cast<float>(t.angle), static_cast<float>(t.translateZ), static_cast<float>(t.alpha),
                        static_cast<float>(t.beta),  static_cast<float>(t.gamma),      static_cast<float>(t.centerFact)};
    EXPECT_LT(fitter.error(p), 1e-4) << lensFactor;
    const float wrongLens[6] = {p[0], p[1], p[2], p[3], p[4], p[5] + 0.02f};
    EXPECT_GT(fitter.error(wrongLens), 0.1f) << lensFactor;
  }
}

TEST(PoseFitTest, NoCornersGiveALargeFiniteError) {
  const CornerGrid none = missingGrid();
  PoseFitter fitter(640, 480, none, 1, 1);
  const float p[6] = {53, -20, 0, 0.5f, 0, 0.5f};
  EXPECT_EQ(fitter.error(p), PoseFitter::kUnusableError);
  CameraPose pose;
  pose.scaleX = pose.scaleY = 1;
  pose.translateZ = -20;
  EXPECT_EQ(fitter.fit(pose), PoseFitter::kUnusableError);  // returns instead of spinning
}

TEST(PoseFitTest, FitRecoversThePoseFromANearbyStart) {
  const synth::SynthCamera cam = camera(0.4925);
  const CameraPose t = cam.detectionPose();
  const CornerGrid corners = rawCorners(cam);
  PoseFitter fitter(640, 480, corners, static_cast<int>(t.scaleX), static_cast<int>(t.scaleY));
  CameraPose pose;
  pose.angle = 53;
  pose.alpha = t.alpha - 0.02;
  pose.beta = t.beta - 0.05;
  pose.gamma = t.gamma + 0.01;
  pose.translateZ = t.translateZ + 2;
  pose.scaleX = t.scaleX;
  pose.scaleY = t.scaleY;
  const float first = fitter.fit(pose);
  const float second = fitter.fit(pose);
  EXPECT_LE(second, first);
  EXPECT_LT(second, 0.5f);
  EXPECT_NEAR(pose.translateX, t.translateX, 0.2);  // from the final point's evaluation
  EXPECT_NEAR(pose.translateY, t.translateY, 0.2);
  EXPECT_GT(fitter.calls(), 10);
}

TEST(PoseFitTest, AFitterFollowsItsGridBetweenFits) {
  // The fitter keeps the latest pose's plane, corrected corners and result
  // between evaluations; the re-match rewrites okGrid between two fits, and
  // from then on the fitter must find what a new one over the new grid finds.
  const synth::SynthCamera cam = camera(0.4925);
  const CameraPose t = cam.detectionPose();
  CornerGrid corners = rawCorners(cam);
  CameraPose start = t;
  start.angle = 53;
  start.beta -= 0.05;
  start.translateZ += 2;
  start.centerFact = 0.5;
  PoseFitter warm(640, 480, corners, static_cast<int>(t.scaleX), static_cast<int>(t.scaleY));
  CameraPose first = start;
  warm.fit(first);
  const float p[6] = {static_cast<float>(t.angle), static_cast<float>(t.translateZ), static_cast<float>(t.alpha),
                      static_cast<float>(t.beta),  static_cast<float>(t.gamma),      0.49f};
  const float overAll = warm.error(p);
  for (int r = 0; r < kGridRows; ++r)
    for (int c = 0; c < kGridColumns; ++c)
      if ((r + 2 * c) % 3 == 0) corners[r][c] = {kMissing, kMissing};
  PoseFitter cold(640, 480, corners, static_cast<int>(t.scaleX), static_cast<int>(t.scaleY));
  const float overFewer = warm.error(p);  // the same parameters as the latest evaluation
  EXPECT_NE(overFewer, overAll);
  EXPECT_EQ(overFewer, cold.error(p));
  // The second fit of a sequence starts from the first one's lens factor.
  CameraPose again = first, fresh = first;
  again.angle = fresh.angle = 53;
  EXPECT_EQ(warm.fit(again), cold.fit(fresh));
  EXPECT_EQ(warm.calls(), cold.calls());
  for (auto [a, b] : {std::pair{again.angle, fresh.angle},
                      {again.alpha, fresh.alpha},
                      {again.beta, fresh.beta},
                      {again.gamma, fresh.gamma},
                      {again.translateX, fresh.translateX},
                      {again.translateY, fresh.translateY},
                      {again.translateZ, fresh.translateZ},
                      {again.centerFact, fresh.centerFact}})
    EXPECT_EQ(a, b);
}

TEST(PoseFitTest, StartPoseFromQuadsOrFromThePreviousDetection) {
  const synth::SynthCamera cam = camera(0.5);
  CornerGrid ok = rawCorners(cam);
  std::vector<Imath::V2f> points;
  points.assign(ok.cells().begin(), ok.cells().end());

  // One quad of true corners: scored, corner count 40.
  std::vector<QuadPoint> quad;
  for (auto [c, r] : {std::pair{0, 0}, {0, 6}, {11, 6}, {11, 0}}) quad.push_back({c, r, ok[r][c].x, ok[r][c].y});
  const pnt empty = pnt::make(tNameSpace);
  const StartPose fromQuad = startPose(640, 480, quad, empty, points, ok);
  EXPECT_EQ(fromQuad.cornerCount, kFitMinCorners);
  EXPECT_EQ(fromQuad.angle, 53);
  EXPECT_NE(fromQuad.pose.translateZ, 0);

  // Quads none of which can be scored: nothing to fit.
  CornerGrid none = missingGrid();
  EXPECT_EQ(startPose(640, 480, quad, empty, points, none).cornerCount, 0);

  // No quad: the previous map's pose re-matches the corners within 7 px.
  Detection last;
  last.pose = cam.detectionPose();
  const CameraPose& t = last.pose;
  const pnt previous = detectionMap(last);
  CornerGrid rematched = missingGrid();
  const StartPose reused = startPose(640, 480, {}, previous, points, rematched);
  EXPECT_EQ(reused.cornerCount, 84);
  EXPECT_EQ(reused.angle, static_cast<float>(t.angle));
  EXPECT_EQ(rematched[3][4].x, ok[3][4].x);
  EXPECT_EQ(reused.pose.centerFact, 0.5);
  // The raw corners match the pose alone, whatever lens the map states: a
  // strong one would move the inner corners by several pixels.
  Detection strongLens = last;
  strongLens.pose.centerFact = 0.4;
  EXPECT_EQ(startPose(640, 480, {}, detectionMap(strongLens), points, rematched).cornerCount, 84);
  strongLens.pose.lensSquare = 0.3;  // nor its square term
  const StartPose squareDropped = startPose(640, 480, {}, detectionMap(strongLens), points, rematched);
  EXPECT_EQ(squareDropped.cornerCount, 84);
  EXPECT_EQ(squareDropped.pose.lensSquare, 0);
  // Without a previous detection, or with 40 corners or fewer: no start.
  EXPECT_EQ(startPose(640, 480, {}, empty, points, rematched).cornerCount, 0);
  const std::vector<Imath::V2f> forty(points.begin(), points.begin() + 40);
  EXPECT_EQ(startPose(640, 480, {}, previous, forty, rematched).cornerCount, 0);
}

TEST(PoseFitTest, TheSecondFitNeedsMoreThanTenRematchedCorners) {
  // A start near the true pose over every true corner; the frame's corner
  // points hold only n of them, spread over the grid, so exactly n grid
  // positions re-match after the first fit.
  const synth::SynthCamera cam = camera(0.5);
  const CameraPose t = cam.detectionPose();
  const CornerGrid truth = rawCorners(cam);
  StartPose start;
  start.pose = t;
  start.pose.beta -= 0.03;
  start.pose.translateZ += 1;
  start.angle = t.angle;
  start.cornerCount = kFitMinCorners;
  for (const int n : {10, 11}) {
    std::vector<Imath::V2f> points;
    for (int k = 0; k < n; ++k) {
      const int at = k * 37 % (kGridRows * kGridColumns);
      points.push_back(truth[at / kGridColumns][at % kGridColumns]);
    }
    CornerGrid ok = truth;
    const FitOutcome fit = fitSequence(640, 480, start, points, ok);
    EXPECT_LT(fit.firstError, 0.5f) << n;
    EXPECT_EQ(fit.rematched, n);
    int present = 0;
    for (const Imath::V2f& p : ok.cells()) present += isPresent(p);
    EXPECT_EQ(present, n);  // okGrid holds the re-matched set
    ASSERT_EQ(fit.secondError.has_value(), n == 11) << n;
    if (fit.secondError) {
      EXPECT_LT(*fit.secondError, 0.5f);  // would be accepted
    }
  }
}

namespace {

// A wide lens with a strong barrel: the corners far from the centre lie
// several pixels from where a pinhole puts them.
synth::SynthCamera barrelCamera() {
  return synth_views::cameraOf({.fov = 70, .lensFactor = 0.47, .pageAzimuth = 23, .elevation = 47, .distance = 17});
}

std::vector<Imath::V2f> pointsOf(const CornerGrid& grid) {
  return {grid.cells().begin(), grid.cells().end()};
}

}  // namespace

TEST(PoseFitTest, CorrectedPixelsAreTheLensModels) {
  const synth::SynthCamera cam = barrelCamera();
  for (const Imath::V2f& raw : {Imath::V2f(320, 240), Imath::V2f(10, 12), Imath::V2f(600, 400), Imath::V2f(333, 20)}) {
    const Imath::V2d expected = cam.correctLens(Imath::V2d(raw.x, raw.y));
    const Imath::V2f corrected = correctedPixel(640, 480, 0.47f, raw);
    EXPECT_NEAR(corrected.x, expected.x, 1e-3) << raw;
    EXPECT_NEAR(corrected.y, expected.y, 1e-3) << raw;
  }
  EXPECT_EQ(correctedPixel(640, 480, 0.5f, {17.25f, 400.5f}), Imath::V2f(17.25f, 400.5f));
}

TEST(PoseFitTest, RematchingSeesTheCornersThroughThePosesLens) {
  // The true pose re-matches every corner to its own grid position.
  const synth::SynthCamera cam = barrelCamera();
  const CornerGrid truth = rawCorners(cam);
  CornerGrid matched = missingGrid();
  EXPECT_EQ(matchGrid(640, 480, cam.detectionPose(), pointsOf(truth), kRematchDistance, matched), 84);
  EXPECT_EQ(matched, truth);
}

TEST(PoseFitTest, AStrongLensStartsNearItsFactorAndFieldOfView) {
  const synth::SynthCamera cam = barrelCamera();
  const CameraPose t = cam.detectionPose();
  const CornerGrid truth = rawCorners(cam);
  std::vector<QuadPoint> quads;
  for (auto [c, r] : {std::pair{0, 0}, {0, 6}, {11, 6}, {11, 0}, {3, 2}, {3, 4}, {8, 4}, {8, 2}})
    quads.push_back({c, r, truth[r][c].x, truth[r][c].y});
  const LensStart start = bestStartLens(640, 480, quads, truth);
  EXPECT_NEAR(start.centerFact, t.centerFact, 0.015);
  EXPECT_NEAR(start.fov, t.angle, 4);
  // Without distortion the start keeps the plain lens.
  const synth::SynthCamera plain = camera(0.5);
  const CornerGrid plainTruth = rawCorners(plain);
  for (QuadPoint& q : quads) q.x = plainTruth[q.row][q.column].x, q.y = plainTruth[q.row][q.column].y;
  EXPECT_NEAR(bestStartLens(640, 480, quads, plainTruth).centerFact, 0.5, 0.015);
}

namespace {

// The field of view whose quad poses reproject the grid with the least mean
// distance, every candidate scored over every corner: what the start search
// must choose however early it stops scoring a candidate that cannot win.
float leastMeanDistanceFov(const std::vector<QuadPoint>& quads, const CornerGrid& grid) {
  double least = 1e26;
  float chosen = kLensFovMin;
  for (float fov = kLensFovMin; fov <= kLensFovMax; fov += kLensFovStep)
    for (std::size_t q = 0; q + 3 < quads.size(); q += 4) {
      std::array<Imath::V3d, 4> model, image;
      for (int i = 0; i < 4; ++i) {
        model[i] = {double(quads[q + i].column), double(quads[q + i].row), 0};
        image[i] = {quads[q + i].x, quads[q + i].y, 0};
      }
      const std::optional<FirstPose> first = initialPose(640, 480, fov, model, image);
      if (!first) continue;
      const PoseMatrix m = PoseMatrix::forFrame(640, 480, first->parameters(fov, model[0]));
      double sum = 0;
      for (int r = 0; r < kGridRows; ++r)
        for (int c = 0; c < kGridColumns; ++c) {
          const Imath::V2d p = m.project(c, r, 0);
          sum += std::sqrt((p.x - grid[r][c].x) * (p.x - grid[r][c].x) + (p.y - grid[r][c].y) * (p.y - grid[r][c].y));
        }
      if (sum / (kGridRows * kGridColumns) < least) least = sum / (kGridRows * kGridColumns), chosen = fov;
    }
  return chosen;
}

}  // namespace

TEST(PoseFitTest, TheStartFieldOfViewIsTheOneWhoseQuadsFitBest) {
  // Narrow to wide, plain and barrel lenses, each at a distance that keeps
  // the board in the frame, the corners off by up to 0.8 px: the search
  // chooses what scoring every candidate in full chooses, within a step of
  // the camera's own field of view on a plain lens.
  struct Case {
    double fov, lensFactor, distance;
  };
  const Case cases[] = {{38, 0.5, 30}, {53, 0.5, 22}, {70, 0.5, 17}, {90, 0.5, 13}, {110, 0.5, 9.5}, {70, 0.47, 17}};
  for (const Case& c : cases) {
    const synth::SynthCamera cam = synth_views::cameraOf(
        {.fov = c.fov, .lensFactor = c.lensFactor, .pageAzimuth = 23, .elevation = 47, .distance = c.distance});
    CornerGrid grid = rawCorners(cam);
    unsigned state = 12345;
    for (Imath::V2f& p : grid.cells()) {
      state = state * 1103515245u + 12345u;
      p.x += static_cast<float>(state >> 16 & 0xFF) / 160.0f - 0.8f;
      p.y += static_cast<float>(state >> 8 & 0xFF) / 160.0f - 0.8f;
    }
    std::vector<QuadPoint> quads;
    for (auto [col, row] : {std::pair{0, 0}, {0, 6}, {11, 6}, {11, 0}, {3, 2}, {3, 4}, {8, 4}, {8, 2}, {1, 1}, {1, 5},
                            {10, 5}, {10, 1}})
      quads.push_back({col, row, grid[row][col].x, grid[row][col].y});
    const std::string name = "fov " + std::to_string(c.fov) + " lens " + std::to_string(c.lensFactor);
    const float fov = bestStartFov(640, 480, quads, grid);
    EXPECT_EQ(fov, leastMeanDistanceFov(quads, grid)) << name;
    if (c.lensFactor == 0.5) {
      EXPECT_NEAR(fov, cam.detectionPose().angle, kLensFovStep) << name;
    }
  }
}

TEST(PoseFitTest, QuadsOfAGridWithAHiddenCornerAreItsWidestRectangles) {
  // All corners present: the quads symmetric about the centre. With rows
  // 4..6 hidden from column 3 on, none of those keeps its corners; the
  // widest rectangles of present corners stand in, the most cells first.
  CornerGrid grid = rawCorners(camera(0.5));
  const std::vector<QuadPoint> symmetric = quadsOfGrid(grid);
  ASSERT_EQ(symmetric.size(), 4u * 12);
  EXPECT_EQ(symmetric[0].column, 3);
  EXPECT_EQ(symmetric[0].row, 2);

  for (int r = 4; r < kGridRows; ++r)
    for (int c = 3; c < kGridColumns; ++c) grid[r][c] = {kMissing, kMissing};
  const std::vector<QuadPoint> widest = quadsOfGrid(grid);
  const int expected[kWidestQuads][4][2] = {{{0, 0}, {0, 3}, {11, 3}, {11, 0}},  // 33 cells
                                            {{0, 0}, {0, 2}, {11, 2}, {11, 0}},  // 22, rows 0 and 2 before 1 and 3
                                            {{0, 1}, {0, 3}, {11, 3}, {11, 1}},  // 22
                                            {{0, 0}, {0, 6}, {2, 6}, {2, 0}}};   // 12
  ASSERT_EQ(widest.size(), 4u * kWidestQuads);
  for (int q = 0; q < kWidestQuads; ++q)
    for (int i = 0; i < 4; ++i) {
      const QuadPoint& p = widest[4 * q + i];
      EXPECT_EQ(p.column, expected[q][i][0]) << q << " " << i;
      EXPECT_EQ(p.row, expected[q][i][1]) << q << " " << i;
      EXPECT_EQ(p.x, grid[p.row][p.column].x);
      EXPECT_EQ(p.y, grid[p.row][p.column].y);
    }
  EXPECT_TRUE(quadsOfGrid(missingGrid()).empty());
}

}  // namespace quorel

namespace quorel {

namespace {

// The corners a lens with a square term shows of the camera's page: the
// pose's pinhole pixels taken back through that lens (the synthetic camera
// has none such, so the detection's own inverse stands in).
CornerGrid squareLensCorners(const CameraPose& pose) {
  const PoseMatrix m = PoseMatrix::forFrame(640, 480, pose);
  const LensModel lens = LensModel::ofFrame(640, 480, static_cast<float>(pose.centerFact), pose.lensSquare);
  CornerGrid g;
  for (int r = 0; r < kGridRows; ++r)
    for (int c = 0; c < kGridColumns; ++c) {
      const Imath::V2d p = lens.rawPixel(m.project(c, r, 0));
      g[r][c] = {static_cast<float>(p.x), static_cast<float>(p.y)};
    }
  return g;
}

}  // namespace

// A lens one radial term cannot straighten leaves the six-number fit well
// above the acceptance bound; the square term's fit from that pose brings
// it near zero and finds the term, and it re-matches every corner.
TEST(PoseFitTest, TheSquareTermStraightensWhatOneTermCannot) {
  CameraPose truth = camera(0.5).detectionPose();
  truth.angle = 75;
  truth.translateZ = -11;
  truth.centerFact = 0.5;
  truth.lensSquare = 0.3;
  const CornerGrid corners = squareLensCorners(truth);
  CornerGrid ok = corners;
  CameraPose oneTerm = truth;
  oneTerm.lensSquare = 0;
  PoseFitter fitter(640, 480, ok, static_cast<int>(truth.scaleX), static_cast<int>(truth.scaleY));
  const float plain = fitter.fit(oneTerm);
  EXPECT_GT(plain, 0.5f);
  EXPECT_EQ(oneTerm.lensSquare, 0);

  const FitOutcome fit = fitWithSquare(640, 480, oneTerm, pointsOf(corners), corners, ok);
  ASSERT_TRUE(fit.secondError.has_value());
  EXPECT_LT(*fit.secondError, 0.01f);
  EXPECT_EQ(fit.rematched, kGridRows * kGridColumns);
  EXPECT_EQ(ok, corners);
  EXPECT_NEAR(fit.pose.lensSquare, truth.lensSquare, 0.03);
}

// Without kSquareMinCorners corners in either grid no fit runs; when the
// re-match left too few, the numbered grid stands in.
TEST(PoseFitTest, TheSquareTermNeedsEnoughCorners) {
  CameraPose truth = camera(0.5).detectionPose();
  truth.lensSquare = 0.1;
  const CornerGrid corners = squareLensCorners(truth);
  CornerGrid few = corners;
  int present = kGridRows * kGridColumns;
  for (Imath::V2f& p : few.cells())
    if (present >= kSquareMinCorners) p = {kMissing, kMissing}, --present;
  CornerGrid ok = few;
  const FitOutcome none = fitWithSquare(640, 480, truth, pointsOf(corners), few, ok);
  EXPECT_FALSE(none.secondError.has_value());
  EXPECT_EQ(none.pose.lensSquare, truth.lensSquare);
  EXPECT_EQ(ok, few);

  const FitOutcome fromNumbered = fitWithSquare(640, 480, truth, pointsOf(corners), corners, ok);
  ASSERT_TRUE(fromNumbered.secondError.has_value());
  EXPECT_LT(*fromNumbered.secondError, 0.01f);
  EXPECT_EQ(ok, corners);
}

// A corner further than the radius from the pose's projection is dropped,
// one within it kept, whatever the lens.
TEST(PoseFitTest, StrayCornersAreDropped) {
  for (const double square : {0.0, 0.15}) {
    CameraPose truth = camera(0.48).detectionPose();
    truth.lensSquare = square;
    const CornerGrid corners = squareLensCorners(truth);
    CornerGrid moved = corners;
    moved[2][3].x += 2.5f;  // raw pixels: the lens moves it by about as much
    moved[4][7].y -= 0.8f;
    CornerGrid expected = moved;
    expected[2][3] = {kMissing, kMissing};
    EXPECT_EQ(dropStrays(640, 480, truth, kStrayResidual, moved), 1) << square;
    EXPECT_EQ(moved, expected) << square;
  }
}

}  // namespace quorel

namespace quorel {

// A wide-angle lens (the synthetic camera's own barrel, a division model in
// focal units: about 120 degrees across the frame) with the board reaching
// towards the frame's corners: one term does not straighten it within the
// bound, the square term less closely than the division term, whose fit finds
// the term (-0.3 tan^2(47.5 deg) in the detection's units: the radius per
// half frame width) and the pinhole's field of view, and re-matches every
// corner.
TEST(PoseFitTest, TheDivisionTermFollowsAWideLensToTheFrameEdges) {
  const synth::SynthCamera wide(640, 480, 95, 0.5, synth::V3d(5.5, -3.2, 5.2), synth::V3d(5.5, 3, 0),
                                synth::V3d(0, 0, 1), 0, -0.3);
  CornerGrid corners;
  for (int r = 0; r < kGridRows; ++r)
    for (int c = 0; c < kGridColumns; ++c) {
      const std::optional<Imath::V2d> p = wide.project({double(c), double(r), 0});
      ASSERT_TRUE(p && p->x > 0 && p->x < 639 && p->y > 0 && p->y < 479) << c << " " << r;
      corners[r][c] = {static_cast<float>(p->x), static_cast<float>(p->y)};
    }
  CameraPose oneTerm = wide.detectionPose();
  CornerGrid ok = corners;
  PoseFitter fitter(640, 480, ok, static_cast<int>(oneTerm.scaleX), static_cast<int>(oneTerm.scaleY));
  EXPECT_GT(fitter.fit(oneTerm), 0.5f);

  CornerGrid squareOk = corners;
  const FitOutcome square = fitWithLensTerm(640, 480, oneTerm, pointsOf(corners), corners, squareOk, LensTerm::Square);
  ok = corners;
  const FitOutcome division = fitWithLensTerm(640, 480, oneTerm, pointsOf(corners), corners, ok, LensTerm::Division);
  ASSERT_TRUE(division.secondError.has_value());
  EXPECT_LT(*division.secondError, 0.01f);
  EXPECT_LT(*division.secondError, square.secondError.value_or(square.firstError));
  EXPECT_EQ(division.rematched, kGridRows * kGridColumns);
  EXPECT_EQ(ok, corners);
  const double t = std::tan(47.5 * synth::kDegree);
  EXPECT_NEAR(division.pose.lensDivision, -0.3 * t * t, 0.01);
  EXPECT_NEAR(division.pose.angle, 95, 0.5);
  EXPECT_EQ(division.pose.lensSquare, 0);
}

}  // namespace quorel
