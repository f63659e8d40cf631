#include "detect/pose_fit.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "detect/detection.h"
#include "detect/initial_pose.h"
#include "detect/minimize.h"
#include "geometry/lens_model.h"
#include "quorel/diag.h"
#include "quorel/settings.h"

namespace quorel {

using Imath::V2d;
using Imath::V2f;
using Imath::V3d;

namespace {

constexpr float kQuadSnap = 3;  // px: quad corner moved onto an accepted corner
constexpr int kQuadMinSnapped = 3;
constexpr double kNoScore = 1e26;
constexpr float kReuseMatch = 7;  // px
constexpr float kFitStep = 0.001f;
constexpr float kFitTolerance = 0.02f;
// The square term and the lens factor trade against each other along a long,
// shallow valley: the seven-number fit steps the square term further (its
// effect grows with rho^2, so 0.001 barely moves the error) and stops only
// when a pass gains less than this share, or it ends short of the valley's
// floor (measured on the real photographs: 0.02 left 13 of 26 above the bound).
constexpr float kSquareStep = 0.01f;
constexpr float kSquareTolerance = 0.001f;
// The division term of a wide-angle lens lies near -0.35 (a barrel that
// sees 120 degrees across the frame): its first steps are larger.
constexpr float kDivisionStep = 0.05f;

double distance(const V2d& p, const V2f& q) { return planeLength(p[0] - q.x, p[1] - q.y); }

// How far a corner may lie from the previous pose's projection to take its
// label: kReuseMatch, but less than half the smallest cell side the pose
// projects, so that on a distant board a corner cannot take its
// neighbour's label (the fit would then place the page whole cells away).
float reuseRadius(int width, int height, const CameraPose& pose, const BoardSize& board) {
  const PoseMatrix m = PoseMatrix::forFrame(width, height, pose);
  double least = 2.0 * kReuseMatch;
  for (int r = 0; r < board.rows; ++r)
    for (int c = 0; c < board.columns; ++c) {
      const V2d p = m.project(c, r, 0);
      if (c + 1 < board.columns) least = std::min(least, (m.project(c + 1, r, 0) - p).length());
      if (r + 1 < board.rows) least = std::min(least, (m.project(c, r + 1, 0) - p).length());
    }
  return static_cast<float>(least / 2);
}

// Mean distance of the present okGrid corners from the pose's projections;
// NaN when none is present. Once the mean can no longer come below `bound`
// (the distances are not negative) it stops with a value not below it: most
// candidates of the start searches are far off after a few rows.
double score(int width, int height, const CameraPose& pose, const CornerGrid& okGrid, double bound) {
  const int n = static_cast<int>(std::count_if(okGrid.cells().begin(), okGrid.cells().end(), isPresent));
  if (n == 0) return std::numeric_limits<double>::quiet_NaN();
  const PoseMatrix m = PoseMatrix::forFrame(width, height, pose);
  double sum = 0;
  for (int r = 0; r < okGrid.rows(); ++r) {
    for (int c = 0; c < okGrid.columns(); ++c)
      if (isPresent(okGrid[r][c])) sum += distance(m.project(c, r, 0), okGrid[r][c]);
    if (sum / n >= bound) break;
  }
  return sum / n;
}

// The first pose of the quad at quads[q .. q + 3] at this field of view, if it can be scored.
std::optional<CameraPose> quadPose(int width, int height, const std::vector<QuadPoint>& quads, std::size_t q,
                                   float fov) {
  std::array<Imath::V3d, 4> model, image;
  for (int i = 0; i < 4; ++i) {
    model[i] = {double(quads[q + i].column), double(quads[q + i].row), 0};
    image[i] = {quads[q + i].x, quads[q + i].y, 0};
  }
  const std::optional<FirstPose> first = initialPose(width, height, fov, model, image);
  if (!first) return std::nullopt;
  return first->parameters(fov, model[0]);  // its angle is the first fit's field of view
}

// pose := the first pose of the quad that reprojects okGrid best at this
// field of view when it scores below best (which it lowers); false when none
// does.
bool bestQuadPose(int width, int height, const std::vector<QuadPoint>& quads, const CornerGrid& okGrid, float fov,
                  double& best, CameraPose& pose) {
  bool improved = false;
  for (std::size_t q = 0; q + 3 < quads.size(); q += 4) {
    const std::optional<CameraPose> candidate = quadPose(width, height, quads, q, fov);
    if (!candidate) continue;
    const double s = score(width, height, *candidate, okGrid, best);
    if (s < best) {
      best = s;
      pose = *candidate;
      improved = true;
    }
  }
  return improved;
}

}  // namespace

float bestStartFov(int width, int height, const std::vector<QuadPoint>& quads, const CornerGrid& okGrid) {
  double best = kNoScore;
  float bestFov = kLensFovMin;
  CameraPose unused;
  for (float fov = kLensFovMin; fov <= kLensFovMax; fov += kLensFovStep)
    if (bestQuadPose(width, height, quads, okGrid, fov, best, unused)) bestFov = fov;
  return bestFov;
}

V2f correctedPixel(int width, int height, float centerFact, V2f raw, double lensSquare) {
  return V2f(LensModel::ofFrame(width, height, centerFact, lensSquare).correctedPixel(V2d(raw)));
}

namespace {

// The quads and the grid seen through a lens factor.
struct CorrectedCorners {
  std::vector<QuadPoint> quads;
  CornerGrid grid;
  CorrectedCorners(int width, int height, float centerFact, const std::vector<QuadPoint>& rawQuads,
                   const CornerGrid& rawGrid)
      : quads(rawQuads), grid(rawGrid) {
    for (QuadPoint& q : quads) {
      const V2f p = correctedPixel(width, height, centerFact, {q.x, q.y});
      q.x = p.x, q.y = p.y;
    }
    for (V2f& p : grid.cells())
      if (isPresent(p)) p = correctedPixel(width, height, centerFact, p);
  }
};

}  // namespace

LensStart bestStartLens(int width, int height, const std::vector<QuadPoint>& quads, const CornerGrid& okGrid) {
  // The largest quads carry the lens best (on the frames measured an inner
  // quad never scored better), and every quad costs a first pose and a
  // reprojection at each of the many pairs.
  std::vector<QuadPoint> outer;
  for (std::size_t q = 0; q + 3 < quads.size(); q += 4)
    if (quads[q].column <= kStartLensInset && quads[q].row <= kStartLensInset)
      outer.insert(outer.end(), quads.begin() + static_cast<std::ptrdiff_t>(q),
                   quads.begin() + static_cast<std::ptrdiff_t>(q) + 4);
  if (outer.empty()) outer = quads;  // an object hides the outer quads: the others stand in
  double best = kNoScore;
  LensStart start;
  CameraPose unused;
  for (int step = 0; kStartLensMin + static_cast<float>(step) * kStartLensStep <= kStartLensMax + kStartLensStep / 2;
       ++step) {
    const float lens = kStartLensMin + static_cast<float>(step) * kStartLensStep;
    const CorrectedCorners corrected(width, height, lens, outer, okGrid);
    for (float fov = kLensFovMin; fov <= kLensFovMax; fov += kLensFovStep)
      if (bestQuadPose(width, height, corrected.quads, corrected.grid, fov, best, unused)) start = {fov, lens};
  }
  return start;
}

namespace {

// visit(corners) for the quads (c, r), (c, nR - 1 - r), (nC - 1 - c, nR - 1 - r),
// (nC - 1 - c, r) of an nC x nR grid, c = 3..0, r = 3..0, where they fit the grid.
template <class Visit>
void forEachQuad(int nC, int nR, Visit visit) {
  for (int c = 3; c >= 0; --c)
    for (int r = 3; r >= 0; --r) {
      if (!(2 * c + 2 < nC && 2 * r + 2 < nR)) continue;
      const int corners[4][2] = {{c, r}, {c, nR - 1 - r}, {nC - 1 - c, nR - 1 - r}, {nC - 1 - c, r}};
      visit(corners);
    }
}

}  // namespace

std::vector<QuadPoint> findQuads(const std::vector<LineFit>& columns, const std::vector<LineFit>& rows,
                                 const std::vector<CornerCluster>& clusters) {
  std::vector<QuadPoint> quads;
  forEachQuad(static_cast<int>(columns.size()), static_cast<int>(rows.size()), [&](const int (&corner)[4][2]) {
    QuadPoint quad[4];
    int snapped = 0;
    for (int i = 0; i < 4; ++i) {
      const LineFit& column = columns[corner[i][0]];
      const LineFit& row = rows[corner[i][1]];
      quad[i] = {corner[i][0], corner[i][1], 0, 0};
      const std::optional<V2f> at = lineCrossing(column, row);
      if (!at) continue;
      float x = at->x, y = at->y;
      for (const CornerCluster& cluster : clusters) {
        const V2f m = cluster.position();
        if (planeLength(x - m.x, y - m.y) < kQuadSnap) {
          x = m.x, y = m.y;
          ++snapped;
        }
      }
      quad[i].x = x, quad[i].y = y;
    }
    if (snapped >= kQuadMinSnapped) quads.insert(quads.end(), quad, quad + 4);
  });
  return quads;
}

namespace {

// Appends the quad of grid corners (column, row) in this order.
void appendQuad(const CornerGrid& grid, const int (&corner)[4][2], std::vector<QuadPoint>& quads) {
  for (int i = 0; i < 4; ++i) {
    const V2f at = grid[corner[i][1]][corner[i][0]];
    quads.push_back({corner[i][0], corner[i][1], at.x, at.y});
  }
}

bool allPresent(const CornerGrid& grid, const int (&corner)[4][2]) {
  return std::all_of(std::begin(corner), std::end(corner),
                     [&](const int(&at)[2]) { return isPresent(grid[at[1]][at[0]]); });
}

// The kWidestQuads rectangles of present corners that span the most cells,
// of those that span the most columns between a pair of rows.
std::vector<QuadPoint> widestQuads(const CornerGrid& grid) {
  struct Rectangle {
    int corner[4][2];
    int cells;
  };
  std::vector<Rectangle> found;
  for (int r1 = 0; r1 < grid.rows(); ++r1)
    for (int r2 = r1 + 1; r2 < grid.rows(); ++r2) {
      int first = -1, last = -1;
      for (int c = 0; c < grid.columns(); ++c)
        if (isPresent(grid[r1][c]) && isPresent(grid[r2][c])) {
          if (first < 0) first = c;
          last = c;
        }
      if (last > first)
        found.push_back({{{first, r1}, {first, r2}, {last, r2}, {last, r1}}, (last - first) * (r2 - r1)});
    }
  std::stable_sort(found.begin(), found.end(),
                   [](const Rectangle& a, const Rectangle& b) { return a.cells > b.cells; });
  found.resize(std::min(found.size(), std::size_t{kWidestQuads}));
  std::vector<QuadPoint> quads;
  for (const Rectangle& r : found) appendQuad(grid, r.corner, quads);
  return quads;
}

}  // namespace

std::vector<QuadPoint> quadsOfGrid(const CornerGrid& grid) {
  std::vector<QuadPoint> quads;
  forEachQuad(grid.columns(), grid.rows(), [&](const int (&corner)[4][2]) {
    if (allPresent(grid, corner)) appendQuad(grid, corner, quads);
  });
  return quads.empty() ? widestQuads(grid) : quads;
}

int matchGrid(int width, int height, const CameraPose& pose, const std::vector<V2f>& cornerPoints, float maxDistance,
              CornerGrid& okGrid) {
  const PoseMatrix m = PoseMatrix::forFrame(width, height, pose);
  const LensModel lens =
      LensModel::ofFrame(width, height, static_cast<float>(pose.centerFact), pose.lensSquare, pose.lensDivision);
  int count = 0;
  for (int r = 0; r < okGrid.rows(); ++r)
    for (int c = 0; c < okGrid.columns(); ++c) {
      const V2d p = m.project(c, r, 0);
      double best = 1000;
      const V2f* nearest = nullptr;
      // The projection is a lens-corrected pixel: so must the corner be.
      for (const V2f& q : cornerPoints) {
        const double d = distance(p, V2f(lens.correctedPixel(V2d(q))));
        if (d < best) best = d, nearest = &q;
      }
      if (nearest != nullptr && best < maxDistance) {
        okGrid[r][c] = *nearest;
        ++count;
      } else {
        okGrid[r][c] = {kMissing, kMissing};
      }
    }
  return count;
}

int dropStrays(int width, int height, const CameraPose& pose, float maxResidual, CornerGrid& okGrid) {
  const PoseMatrix m = PoseMatrix::forFrame(width, height, pose);
  const LensModel lens =
      LensModel::ofFrame(width, height, static_cast<float>(pose.centerFact), pose.lensSquare, pose.lensDivision);
  int dropped = 0;
  for (int r = 0; r < okGrid.rows(); ++r)
    for (int c = 0; c < okGrid.columns(); ++c) {
      V2f& q = okGrid[r][c];
      if (!isPresent(q) || distance(m.project(c, r, 0), V2f(lens.correctedPixel(V2d(q)))) <= maxResidual) continue;
      q = {kMissing, kMissing};
      ++dropped;
    }
  return dropped;
}

StartPose startPose(int width, int height, const std::vector<QuadPoint>& quads, const pnt& previous,
                    const std::vector<Imath::V2f>& cornerPoints, CornerGrid& okGrid, float firstFov) {
  StartPose start;
  start.angle = firstFov;
  if (!quads.empty()) {
    double best = kNoScore;
    if (bestQuadPose(width, height, quads, okGrid, firstFov, best, start.pose)) start.cornerCount = kFitMinCorners;
    return start;
  }
  if (!previous.has("angle") || cornerPoints.size() <= std::size_t{kFitMinCorners}) return start;
  start.pose = detectionFromMap(previous, okGrid.board()).pose;
  // The fits start without distortion, and so does the match to the raw corners.
  start.pose.centerFact = CameraPose{}.centerFact;
  start.pose.lensSquare = 0;
  start.pose.lensDivision = 0;
  start.angle = start.pose.angle;
  start.cornerCount = matchGrid(width, height, start.pose, cornerPoints, reuseRadius(width, height, start.pose, okGrid.board()), okGrid);
  return start;
}

PoseFitter::PoseFitter(int width, int height, const CornerGrid& okGrid, int scaleX, int scaleY)
    : width_(width),
      height_(height),
      okGrid_(okGrid),
      planes_(width, height, static_cast<float>(scaleX), static_cast<float>(scaleY)) {}

namespace {

// Whether every pixel (nx[i], ny[i]) has a finite page point.
bool allOnPage(const PagePlane& page, const std::vector<double>& nx, const std::vector<double>& ny) {
  for (std::size_t i = 0; i < nx.size(); ++i) {
    double x, y;
    page.toPage(nx[i], ny[i], x, y);
    if (!std::isfinite(x) || !std::isfinite(y)) return false;
  }
  return true;
}

}  // namespace

void PoseFitter::takeCorners() {
  const V2d centre = LensModel::frameCentre(width_, height_);
  Corners& k = corners_;
  for (std::vector<double>* v : {&k.column, &k.row, &k.dx, &k.dy, &k.length}) v->clear();
  for (int r = 0; r < okGrid_.rows(); ++r)
    for (int c = 0; c < okGrid_.columns(); ++c) {
      const V2f q = okGrid_[r][c];
      if (!isPresent(q)) continue;
      const double dx = q.x - centre.x, dy = q.y - centre.y;
      k.column.push_back(c);
      k.row.push_back(r);
      k.dx.push_back(dx);
      k.dy.push_back(dy);
      k.length.push_back(planeLength(dx, dy));
    }
  const std::size_t n = k.column.size();
  for (std::vector<double>* v : {&k.correctedX, &k.correctedY, &k.nx, &k.ny})
    v->resize(n);
  lensValid_ = false;  // the corrected pixels belong to the old corners
}

float PoseFitter::error(std::span<const float> p) {
  takeCorners();
  return evaluate(p);
}

float PoseFitter::evaluate(std::span<const float> p) {
  ++calls_;
  // Without a square parameter the square term is 0, whose bits are 0.
  std::array<std::uint32_t, kSquareFitParameters> bits{};
  for (std::size_t i = 0; i < p.size(); ++i) bits[i] = std::bit_cast<std::uint32_t>(p[i]);
  const bool samePlane = planeValid_ && std::equal(bits.begin(), bits.begin() + 5, latest_.begin());
  const bool sameLens = lensValid_ && bits[5] == latest_[5] && bits[6] == latest_[6];
  if (samePlane && sameLens) return result_;  // the latest evaluation's
  if (p.size() > 6 && seventh_ == LensTerm::Division && !(p[6] >= kLeastLensDivision && p[6] <= kMostLensDivision))
    return kUnusableError;  // a lens that folds the frame, or one no detection may state
  latest_ = bits;
  if (!samePlane) {
    plane_ = planes_.plane(p[0], p[1], p[2], p[3], p[4]);
    planeValid_ = true;
  }
  if (!sameLens) {
    correctLens(p[5], p.size() > 6 ? p[6] : 0.0f);
    lensValid_ = true;
  }
  result_ = meanError();
  return result_;
}

void PoseFitter::correctLens(float centerFact, float term) {
  const bool division = seventh_ == LensTerm::Division;
  const LensModel lens = LensModel::ofFrame(width_, height_, centerFact, division ? 0.0f : term, division ? term : 0.0f);
  const double centreX = lens.centerX(), centreY = lens.centerY();
  const std::array<double, 4> viewport = planes_.viewport();
  Corners& c = corners_;
  const std::size_t n = c.column.size();
  // Two loops, so that the compiler can check the arrays apart and work on
  // two corners at a time.
  for (std::size_t i = 0; i < n; ++i) {
    const double factor = lens.scaleAt(c.length[i]);
    c.correctedX[i] = centreX + c.dx[i] * factor;
    c.correctedY[i] = centreY + c.dy[i] * factor;
  }
  for (std::size_t i = 0; i < n; ++i) {
    c.nx[i] = normalisedDevice(c.correctedX[i], viewport[0], viewport[2]);
    c.ny[i] = normalisedDevice(c.correctedY[i], viewport[1], viewport[3]);
  }
}

float PoseFitter::meanError() {
  if (!plane_.usable()) return kUnusableError;
  const PagePlane page = plane_;
  Corners& c = corners_;
  const std::size_t n = c.column.size();
  double offsetX = 0, offsetY = 0;
  for (std::size_t i = 0; i < n; ++i) {
    double x, y;
    page.toPage(c.nx[i], c.ny[i], x, y);
    offsetX += x - c.column[i];
    offsetY += y - c.row[i];
  }
  // A page point that is not finite (a ray parallel to the page) leaves a sum
  // that is not finite; a sum that overflows on finite points takes a second look.
  if (!(std::isfinite(offsetX) && std::isfinite(offsetY)) && !allOnPage(page, c.nx, c.ny)) return kUnusableError;
  if (n == 0) return kUnusableError;
  const int count = static_cast<int>(n);
  translateX_ = offsetX / count;
  translateY_ = offsetY / count;
  // The page offset enters the pose as floats, as every pose matrix takes it.
  const double shiftX = static_cast<float>(translateX_), shiftY = static_cast<float>(translateY_);
  double sum = 0;
  for (std::size_t i = 0; i < n; ++i) {
    double x, y;
    page.project(c.column[i] + shiftX, c.row[i] + shiftY, x, y);
    const double ex = x - c.correctedX[i], ey = y - c.correctedY[i];
    sum += ex * ex + ey * ey;
  }
  const float mean = static_cast<float>(sum / count);
  return std::isfinite(mean) ? mean : kUnusableError;
}

float PoseFitter::fit(CameraPose& pose, bool withSquare) {
  return fitTerms(pose, withSquare ? std::optional(LensTerm::Square) : std::nullopt);
}

float PoseFitter::fitDivision(CameraPose& pose) { return fitTerms(pose, LensTerm::Division); }

float PoseFitter::fitTerms(CameraPose& pose, std::optional<LensTerm> seventh) {
  const bool verbose = getDebugLevel() != 0;
  const bool division = seventh == LensTerm::Division;
  calls_ = 0;
  if (seventh_ != seventh.value_or(seventh_)) lensValid_ = false;  // the same bits mean another lens now
  seventh_ = seventh.value_or(seventh_);
  float all[kSquareFitParameters] = {static_cast<float>(pose.angle), static_cast<float>(pose.translateZ),
                                     static_cast<float>(pose.alpha), static_cast<float>(pose.beta),
                                     static_cast<float>(pose.gamma), static_cast<float>(pose.centerFact),
                                     static_cast<float>(division ? pose.lensDivision : pose.lensSquare)};
  const std::span<float> p(all, seventh ? kSquareFitParameters : kSquareFitParameters - 1);
  takeCorners();
  if (verbose) traceValue(evaluate(p), " calcError3(xx-1)");
  float steps[kSquareFitParameters];
  std::fill(std::begin(steps), std::end(steps), kFitStep);
  steps[kSquareFitParameters - 1] = division ? kDivisionStep : kSquareStep;
  const PowellResult result = powellFit(p, std::span<float>(steps, p.size()), seventh ? kSquareTolerance : kFitTolerance,
                                        [this](std::span<const float> q) { return evaluate(q); });
  // Evaluated again so that the side results (translateX/Y) belong to the final point.
  const float final = evaluate(p);
  if (verbose) {
    traceValue(final, " calcError3(xx-1)");
    traceValue(calls_, " countIters");
    traceValue(result.iterations, " iter");
  }
  pose.translateX = translateX_;
  pose.translateY = translateY_;
  pose.angle = p[0], pose.translateZ = p[1], pose.alpha = p[2], pose.beta = p[3], pose.gamma = p[4];
  pose.centerFact = p[5];
  pose.lensSquare = seventh == LensTerm::Square ? p[6] : 0.0f;
  pose.lensDivision = division ? p[6] : 0.0f;
  if (verbose) traceValue(pose.centerFact, " centerFactor", kFitTraceDigits);
  return result.value;
}

namespace {

int presentCount(const CornerGrid& g) {
  int n = 0;
  for (const V2f& p : g.cells()) n += isPresent(p) && p.y != kMissing;
  return n;
}

}  // namespace

FitOutcome fitSequence(int width, int height, const StartPose& start, const std::vector<V2f>& cornerPoints,
                       CornerGrid& okGrid) {
  const bool verbose = getDebugLevel() != 0;
  FitOutcome outcome;
  CameraPose& pose = outcome.pose;
  pose = start.pose;
  pose.angle = start.angle;
  PoseFitter fitter(width, height, okGrid, static_cast<int>(pose.scaleX), static_cast<int>(pose.scaleY));
  outcome.firstError = fitter.fit(pose);
  if (verbose) {
    traceValue(outcome.firstError, " res", kFitTraceDigits);
    traceValue(presentCount(okGrid), " cntr");
  }
  outcome.rematched = matchGrid(width, height, pose, cornerPoints, kRematchDistance, okGrid);
  if (verbose) traceValue(outcome.rematched, " cntOKK");
  if (outcome.rematched > kSecondFitMinCorners) {
    pose.angle = start.angle;
    outcome.secondError = fitter.fit(pose);
  }
  return outcome;
}

FitOutcome fitWithSquare(int width, int height, const CameraPose& from, const std::vector<V2f>& cornerPoints,
                         const CornerGrid& numbered, CornerGrid& okGrid) {
  return fitWithLensTerm(width, height, from, cornerPoints, numbered, okGrid, LensTerm::Square);
}

FitOutcome fitWithLensTerm(int width, int height, const CameraPose& from, const std::vector<V2f>& cornerPoints,
                           const CornerGrid& numbered, CornerGrid& okGrid, LensTerm term) {
  FitOutcome outcome;
  CameraPose& pose = outcome.pose;
  pose = from;
  // A plain lens's projections miss the outer corners of a strong barrel:
  // its re-match may have dropped them, the numbered grid still has them.
  if (presentCount(okGrid) < kSquareMinCorners) okGrid = numbered;
  if (presentCount(okGrid) < kSquareMinCorners) return outcome;
  PoseFitter fitter(width, height, okGrid, static_cast<int>(pose.scaleX), static_cast<int>(pose.scaleY));
  const auto fit = [&] { return term == LensTerm::Division ? fitter.fitDivision(pose) : fitter.fit(pose, true); };
  outcome.firstError = fit();
  // The bent lens moves the outer projections most: the corners the one-term
  // lens left unmatched there may match now.
  outcome.rematched = matchGrid(width, height, pose, cornerPoints, kRematchDistance, okGrid);
  if (outcome.rematched >= kSquareMinCorners) outcome.secondError = fit();
  return outcome;
}

}  // namespace quorel
