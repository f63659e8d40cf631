#include "detect/pose_fit.h"

#include <cmath>
#include <limits>

#include "detect/initial_pose.h"
#include "detect/minimize.h"
#include "quorel/diag.h"
#include "quorel/settings.h"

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

double distance(const V2d& p, const V2f& q) { return planeLength(p[0] - q.x, p[1] - q.y); }

// Mean distance of the present okGrid corners from the pose's projections;
// NaN when none is present.
double score(int width, int height, const CameraPose& pose, const CornerGrid& okGrid) {
  const PoseMatrix m = PoseMatrix::forFrame(width, height, pose);
  double sum = 0;
  int n = 0;
  for (int r = 0; r < kGridRows; ++r)
    for (int c = 0; c < kGridColumns; ++c)
      if (isPresent(okGrid[r][c])) {
        sum += distance(m.project(c, r, 0), okGrid[r][c]);
        ++n;
      }
  return n == 0 ? std::numeric_limits<double>::quiet_NaN() : sum / n;
}

// pose := the first pose of the quad that reprojects okGrid best at this
// field of view when it scores below best (which it lowers); false when none does.
bool bestQuadPose(int width, int height, const std::vector<QuadPoint>& quads, const CornerGrid& okGrid, float fov,
                  double& best, CameraPose& pose) {
  bool improved = false;
  for (std::size_t q = 0; q + 3 < quads.size(); q += 4) {
    std::array<Imath::V3d, 4> model, image;
    for (int i = 0; i < 4; ++i) {
      model[i] = {double(quads[q + i].column), double(quads[q + i].row), 0};
      image[i] = {quads[q + i].x, quads[q + i].y, 0};
    }
    const std::optional<FirstPose> first = initialPose(width, height, fov, model, image);
    if (!first) continue;
    const CameraPose candidate = first->parameters(fov, model[0]);
    const double s = score(width, height, candidate, okGrid);
    if (s < best) {
      best = s;
      pose = candidate;  // its angle is the first fit's field of view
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

CameraPose detectionPose(const pnt& d) {
  CameraPose p;
  p.angle = d.child("angle").rFloat();
  p.alpha = d.child("alpha").rFloat();
  p.beta = d.child("beta").rFloat();
  p.gamma = d.child("gamma").rFloat();
  p.scaleX = d.child("scaleX").rFloat();
  p.scaleY = d.child("scaleY").rFloat();
  p.translateX = d.child("translateX").rFloat();
  p.translateY = d.child("translateY").rFloat();
  p.translateZ = d.child("translateZ").rFloat();
  return p;
}

std::vector<QuadPoint> findQuads(const std::vector<LineFit>& columns, const std::vector<LineFit>& rows,
                                 const std::vector<CornerCluster>& clusters) {
  std::vector<QuadPoint> quads;
  const int nC = static_cast<int>(columns.size()), nR = static_cast<int>(rows.size());
  for (int c = 3; c >= 0; --c)
    for (int r = 3; r >= 0; --r) {
      if (!(2 * c + 2 < nC && 2 * r + 2 < nR)) continue;
      const int corner[4][2] = {{c, r}, {c, nR - 1 - r}, {nC - 1 - c, nR - 1 - r}, {nC - 1 - c, r}};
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
    }
  return quads;
}

int matchGrid(int width, int height, const CameraPose& pose, const std::vector<V2f>& cornerPoints, float maxDistance,
              CornerGrid& okGrid) {
  const PoseMatrix m = PoseMatrix::forFrame(width, height, pose);
  int count = 0;
  for (int r = 0; r < kGridRows; ++r)
    for (int c = 0; c < kGridColumns; ++c) {
      const V2d p = m.project(c, r, 0);
      double best = 1000;
      const V2f* nearest = nullptr;
      for (const V2f& q : cornerPoints) {
        const double d = distance(p, q);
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
  start.pose = detectionPose(previous);
  start.angle = start.pose.angle;
  start.cornerCount = matchGrid(width, height, start.pose, cornerPoints, kReuseMatch, okGrid);
  return start;
}

PoseFitter::PoseFitter(int width, int height, const CornerGrid& okGrid, int scaleX, int scaleY)
    : width_(width), height_(height), okGrid_(okGrid), scaleX_(scaleX), scaleY_(scaleY) {}

namespace {

// A pose restricted to the page plane z = 0: the window position of page point
// (x, y) follows from rows 0, 1, 3 and columns 0, 1, 3 of the product, a 3 x 3
// homography; its inverse takes a pixel back onto the page. Same results as
// PoseMatrix::project and unprojectToBoard, at a fraction of the work, which
// matters because the fit evaluates this a thousand times per frame.
class PagePlane {
 public:
  explicit PagePlane(const PoseMatrix& m) : viewport_(m.viewport()) {
    static constexpr int kIndex[3] = {0, 1, 3};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) h_[i][j] = element(m.product(), kIndex[i], kIndex[j]);
    const double cof00 = h_[1][1] * h_[2][2] - h_[1][2] * h_[2][1];
    const double cof01 = h_[1][2] * h_[2][0] - h_[1][0] * h_[2][2];
    const double cof02 = h_[1][0] * h_[2][1] - h_[1][1] * h_[2][0];
    const double det = h_[0][0] * cof00 + h_[0][1] * cof01 + h_[0][2] * cof02;
    usable_ = std::isfinite(det) && det != 0;
    if (!usable_) return;
    inv_[0][0] = cof00 / det;
    inv_[1][0] = cof01 / det;
    inv_[2][0] = cof02 / det;
    inv_[0][1] = (h_[0][2] * h_[2][1] - h_[0][1] * h_[2][2]) / det;
    inv_[1][1] = (h_[0][0] * h_[2][2] - h_[0][2] * h_[2][0]) / det;
    inv_[2][1] = (h_[0][1] * h_[2][0] - h_[0][0] * h_[2][1]) / det;
    inv_[0][2] = (h_[0][1] * h_[1][2] - h_[0][2] * h_[1][1]) / det;
    inv_[1][2] = (h_[0][2] * h_[1][0] - h_[0][0] * h_[1][2]) / det;
    inv_[2][2] = (h_[0][0] * h_[1][1] - h_[0][1] * h_[1][0]) / det;
  }
  bool usable() const { return usable_; }

  V2d project(double x, double y) const {
    const double X = h_[0][0] * x + h_[0][1] * y + h_[0][2], Y = h_[1][0] * x + h_[1][1] * y + h_[1][2];
    const double W = h_[2][0] * x + h_[2][1] * y + h_[2][2];
    return {viewport_[0] + viewport_[2] * (1 + X / W) / 2, viewport_[1] + viewport_[3] * (1 + Y / W) / 2};
  }
  // False when the pixel's ray runs parallel to the page.
  bool toPage(double windowX, double windowY, double& x, double& y) const {
    const double nx = 2 * (windowX - viewport_[0]) / viewport_[2] - 1;
    const double ny = 2 * (windowY - viewport_[1]) / viewport_[3] - 1;
    const double w = inv_[2][0] * nx + inv_[2][1] * ny + inv_[2][2];
    x = (inv_[0][0] * nx + inv_[0][1] * ny + inv_[0][2]) / w;
    y = (inv_[1][0] * nx + inv_[1][1] * ny + inv_[1][2]) / w;
    return std::isfinite(x) && std::isfinite(y);
  }

 private:
  std::array<double, 4> viewport_;
  double h_[3][3];
  double inv_[3][3] = {};
  bool usable_ = false;
};

}  // namespace

void PoseFitter::takeCorners() {
  const double centreX = width_ * 0.5, centreY = height_ * 0.5;
  corners_.clear();
  for (int r = 0; r < kGridRows; ++r)
    for (int c = 0; c < kGridColumns; ++c) {
      const V2f q = okGrid_[r][c];
      if (!isPresent(q)) continue;
      const double dx = q.x - centreX, dy = q.y - centreY;
      corners_.push_back({c, r, dx, dy, planeLength(dx, dy), V2d(0, 0)});
    }
}

float PoseFitter::error(std::span<const float> p) {
  takeCorners();
  return evaluate(p);
}

float PoseFitter::evaluate(std::span<const float> p) {
  ++calls_;
  const double w = width_, h = height_, centreX = w * 0.5, centreY = h * 0.5;
  const float k = (p[5] - 0.5f) * -4;
  CameraPose pose;
  pose.angle = p[0];
  pose.translateZ = p[1];
  pose.alpha = p[2];
  pose.beta = p[3];
  pose.gamma = p[4];
  pose.scaleX = static_cast<float>(scaleX_);
  pose.scaleY = static_cast<float>(scaleY_);
  pose.translateX = pose.translateY = 0;
  const PagePlane page(PoseMatrix::forFrame(width_, height_, pose));
  if (!page.usable()) return kUnusableError;

  double offsetX = 0, offsetY = 0;
  for (Corner& corner : corners_) {
    const double factor = corner.length * k * 2 / w + (1 - k);
    corner.corrected = {centreX + corner.dx * factor, centreY + corner.dy * factor};
    double x, y;
    if (!page.toPage(corner.corrected[0], corner.corrected[1], x, y)) return kUnusableError;
    offsetX += x - corner.column;
    offsetY += y - corner.row;
  }
  const int n = static_cast<int>(corners_.size());
  if (n == 0) return kUnusableError;
  translateX_ = offsetX / n;
  translateY_ = offsetY / n;
  // The page offset enters the pose as floats, as every pose matrix takes it.
  const double shiftX = static_cast<float>(translateX_), shiftY = static_cast<float>(translateY_);
  double sum = 0;
  for (const Corner& corner : corners_) {
    const V2d p2 = page.project(corner.column + shiftX, corner.row + shiftY);
    const double ex = p2[0] - corner.corrected[0], ey = p2[1] - corner.corrected[1];
    sum += ex * ex + ey * ey;
  }
  const float mean = static_cast<float>(sum / n);
  return std::isfinite(mean) ? mean : kUnusableError;
}

float PoseFitter::fit(CameraPose& pose) {
  const bool verbose = getDebugLevel() != 0;
  calls_ = 0;
  float p[6] = {static_cast<float>(pose.angle), static_cast<float>(pose.translateZ),
                static_cast<float>(pose.alpha), static_cast<float>(pose.beta),
                static_cast<float>(pose.gamma), static_cast<float>(pose.centerFact)};
  takeCorners();
  if (verbose) traceValue(evaluate(p), " calcError3(xx-1)");
  float steps[6] = {kFitStep, kFitStep, kFitStep, kFitStep, kFitStep, kFitStep};
  const PowellResult result =
      powellFit(p, steps, kFitTolerance, [this](std::span<const float> q) { return evaluate(q); });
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
  if (verbose) traceValue(pose.centerFact, " centerFactor", kFitTraceDigits);
  return result.value;
}

namespace {

int presentCount(const CornerGrid& g) {
  int n = 0;
  for (const auto& row : g)
    for (const V2f& p : row) n += isPresent(p) && p.y != kMissing;
  return n;
}

}  // namespace

FitOutcome fitSequence(int width, int height, const StartPose& start, const std::vector<V2f>& cornerPoints,
                       CornerGrid& okGrid) {
  const bool verbose = getDebugLevel() != 0;
  FitOutcome outcome;
  CameraPose& pose = outcome.pose;
  pose = start.pose;
  pose.centerFact = 0.5;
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
