/*
 * Scores a detection against the truth of a synthetic frame. truthError tries the four labellings
 * through cornerError and keeps the one with the lowest corner RMS among those that compare at
 * least one corner. Under that labelling it then measures the camera azimuth difference and the
 * reprojection RMS. Corners the detection marks missing, and labels that land on page corners
 * hidden in the truth, are left out of the corner error. The reprojection uses every corner
 * visible in the truth, whether it was detected or not.
 */
#include "tools/detect_stream/truth_error.h"

#include <cmath>
#include <limits>

#include "geometry/lens_model.h"
#include "geometry/matrix4.h"
#include "geometry/pose_matrix.h"
#include "quorel/error.h"
#include "quorel/numbers.h"

namespace quorel {

namespace {

// One rounded factor 180 / pi, not degrees() (which divides by pi first and
// differs in the last bit): the reported azimuths keep this rounding.
double azimuthOf(double dx, double dy) { return std::atan2(dy, dx) * (180 / kPi); }

// Corner errors under one labelling; corners = 0 when none compare.
TruthError cornerError(const CornerGrid& corners, const synth::FrameTruth& truth, const Labelling& labels) {
  TruthError e;
  e.labels = labels;
  double sum = 0;
  for (int r = 0; r < synth::kCornerRows; ++r)
    for (int c = 0; c < synth::kCornerColumns; ++c) {
      const float x = corners[r][c].x, y = corners[r][c].y;
      // Only x is checked for the missing marker.
      if (x == synth::kMissingCorner) continue;
      // Maps a label to a page corner: with flipColumns, label column 0 is page column
      // kCornerColumns - 1.
      const int pageColumn = labels.flipColumns ? synth::kCornerColumns - 1 - c : c;
      const int pageRow = labels.flipRows ? synth::kCornerRows - 1 - r : r;
      const int at = pageRow * synth::kCornerColumns + pageColumn;
      if (!truth.visible[at]) continue;
      const double d = std::hypot(x - truth.corners[at].x, y - truth.corners[at].y);
      sum += d * d;
      e.maxPixels = std::fmax(e.maxPixels, d);
      ++e.corners;
    }
  // Zero compared corners gives an RMS of 0; truthError rejects such labellings through their
  // corner count, not their RMS.
  e.rmsPixels = e.corners == 0 ? 0 : std::sqrt(sum / e.corners);
  return e;
}

double reprojectionRms(const Detection& detection, const synth::FrameTruth& truth, const Labelling& labels, int width,
                       int height) {
  // Walks the page corners and flips each one to label coordinates, the opposite direction to
  // cornerError. It projects that label point at z 0 through the pose and compares it with the
  // true raw corner after the lens correction.
  const PoseMatrix pose = PoseMatrix::forFrame(width, height, detection.pose);
  const LensModel lens = LensModel::ofPose(detection.pose, width);
  double sum = 0;
  int n = 0;
  for (int r = 0; r < synth::kCornerRows; ++r)
    for (int c = 0; c < synth::kCornerColumns; ++c) {
      const int at = r * synth::kCornerColumns + c;
      if (!truth.visible[at]) continue;
      const int labelColumn = labels.flipColumns ? synth::kCornerColumns - 1 - c : c;
      const int labelRow = labels.flipRows ? synth::kCornerRows - 1 - r : r;
      const Imath::V2d projected = pose.project(labelColumn, labelRow, 0);
      sum += (lens.correctedPixel(truth.corners[at]) - projected).length2();
      ++n;
    }
  return n == 0 ? 0 : std::sqrt(sum / n);
}

}  // namespace

double detectedCameraAzimuth(const Detection& detection, const Labelling& labels, int width, int height) {
  Matrix4 inverse;
  // A singular model-view gives a NaN azimuth, and fabs and remainder carry it through into
  // azimuthDegrees.
  if (!invertMatrix(PoseMatrix::forFrame(width, height, detection.pose).modelView(), inverse))
    return std::numeric_limits<double>::quiet_NaN();
  // The camera sits at the eye-space origin, so the inverse model-view maps it into page
  // coordinates; dividing by w undoes the homogeneous scale.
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

std::optional<TruthError> truthError(const Detection& detection, const synth::FrameTruth& truth, int width,
                                     int height) {
  // The truth holds the printed page's corners: another board has none to compare.
  if (detection.corners.board() != BoardSize{}) return std::nullopt;
  std::optional<TruthError> best;
  for (int flip = 0; flip < 4; ++flip) {
    // The bits of flip: 0 keeps both axes, 1 flips columns, 2 flips rows, 3 flips both.
    const TruthError e = cornerError(detection.corners, truth, {(flip & 1) != 0, (flip & 2) != 0});
    // Because the test is strict, a tie keeps the earlier labelling.
    if (e.corners > 0 && (!best || e.rmsPixels < best->rmsPixels)) best = e;
  }
  if (!best) return std::nullopt;
  const double detected = detectedCameraAzimuth(detection, best->labels, width, height);
  // remainder wraps the difference into -180..180: 170 - (-170) = 340 becomes -20, which is
  // reported as 20 degrees.
  best->azimuthDegrees = std::fabs(std::remainder(detected - trueCameraAzimuth(truth), 360.0));
  best->reprojectionPixels = reprojectionRms(detection, truth, best->labels, width, height);
  return best;
}

}  // namespace quorel
