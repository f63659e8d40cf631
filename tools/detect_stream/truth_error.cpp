#include "tools/detect_stream/truth_error.h"

#include <cmath>
#include <limits>

#include "detect/cpu_det.h"
#include "geometry/matrix4.h"
#include "geometry/pose_matrix.h"
#include "quorel/error.h"

namespace {

double azimuthOf(double dx, double dy) { return std::atan2(dy, dx) * kDegreesPerRadian; }

// Corner errors under one labelling; corners = 0 when none compare.
TruthError cornerError(const float* xy, const synth::FrameTruth& truth, const Labelling& labels) {
  TruthError e;
  e.labels = labels;
  double sum = 0;
  for (int r = 0; r < synth::kCornerRows; ++r)
    for (int c = 0; c < synth::kCornerColumns; ++c) {
      const float x = xy[(r * synth::kCornerColumns + c) * 2], y = xy[(r * synth::kCornerColumns + c) * 2 + 1];
      if (x == synth::kMissingCorner) continue;
      const int pageColumn = labels.flipColumns ? synth::kCornerColumns - 1 - c : c;
      const int pageRow = labels.flipRows ? synth::kCornerRows - 1 - r : r;
      const int at = pageRow * synth::kCornerColumns + pageColumn;
      if (!truth.visible[at]) continue;
      const double d = std::hypot(x - truth.corners[at].x, y - truth.corners[at].y);
      sum += d * d;
      e.maxPixels = std::fmax(e.maxPixels, d);
      ++e.corners;
    }
  e.rmsPixels = e.corners == 0 ? 0 : std::sqrt(sum / e.corners);
  return e;
}

// The map's lens model: a raw pixel q becomes centre + (q - centre) ((1 - k)
// + k |q - centre| 2 / width), k = (centerFact - 0.5) * -4.
double reprojectionRms(const pnt& detection, const synth::FrameTruth& truth, const Labelling& labels, int width,
                       int height) {
  const PoseMatrix pose = PoseMatrix::forFrame(width, height, detectionPose(detection));
  const double cx = detection.child("centerX").rFloat(), cy = detection.child("centerY").rFloat();
  const double k = (detection.child("centerFact").rFloat() - 0.5) * -4.0;
  double sum = 0;
  int n = 0;
  for (int r = 0; r < synth::kCornerRows; ++r)
    for (int c = 0; c < synth::kCornerColumns; ++c) {
      const int at = r * synth::kCornerColumns + c;
      if (!truth.visible[at]) continue;
      const int labelColumn = labels.flipColumns ? synth::kCornerColumns - 1 - c : c;
      const int labelRow = labels.flipRows ? synth::kCornerRows - 1 - r : r;
      const Imath::V2d projected = pose.project(labelColumn, labelRow, 0);
      const double dx = truth.corners[at].x - cx, dy = truth.corners[at].y - cy;
      const double scale = (1.0 - k) + k * std::hypot(dx, dy) * 2.0 / width;
      sum += std::pow(cx + dx * scale - projected[0], 2) + std::pow(cy + dy * scale - projected[1], 2);
      ++n;
    }
  return n == 0 ? 0 : std::sqrt(sum / n);
}

}  // namespace

double detectedCameraAzimuth(const pnt& detection, const Labelling& labels, int width, int height) {
  Matrix4 inverse;
  if (!invertMatrix(PoseMatrix::forFrame(width, height, detectionPose(detection)).modelView(), inverse))
    return std::numeric_limits<double>::quiet_NaN();
  const Vector4 camera = transform(inverse, {0, 0, 0, 1});
  double dx = camera[0] / camera[3] - synth::kPageCentreX, dy = camera[1] / camera[3] - synth::kPageCentreY;
  // A flipped axis runs the other way on the page: 11 - c about the centre 5.5 is -dx.
  if (labels.flipColumns) dx = -dx;
  if (labels.flipRows) dy = -dy;
  return azimuthOf(dx, dy);
}

double trueCameraAzimuth(const synth::FrameTruth& truth) {
  return azimuthOf(truth.camera.x - synth::kPageCentreX, truth.camera.y - synth::kPageCentreY);
}

std::optional<TruthError> truthError(const pnt& detection, const synth::FrameTruth& truth, int width, int height) {
  const cArray& resultOK = detection.child("resultOK").rCa();
  if (resultOK.type != tFloat || resultOK.nx != 2 || resultOK.ny != synth::kCornerColumns ||
      resultOK.nz != synth::kCornerRows)
    raiseError("detection \"resultOK\" is not a float 2 x 12 x 7 array");
  const float* xy = resultOK.as<float>();
  std::optional<TruthError> best;
  for (int flip = 0; flip < 4; ++flip) {
    const TruthError e = cornerError(xy, truth, {(flip & 1) != 0, (flip & 2) != 0});
    if (e.corners > 0 && (!best || e.rmsPixels < best->rmsPixels)) best = e;
  }
  if (!best) return std::nullopt;
  const double detected = detectedCameraAzimuth(detection, best->labels, width, height);
  best->azimuthDegrees = std::fabs(std::remainder(detected - trueCameraAzimuth(truth), 360.0));
  best->reprojectionPixels = reprojectionRms(detection, truth, best->labels, width, height);
  return best;
}
