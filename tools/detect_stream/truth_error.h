#pragma once
// How far a detection lies from the truth of a synthetic frame
// (tools/synth/frame_truth.h): corner positions in raw pixels and the page
// azimuth in degrees.
//
// The detection numbers the grid from whichever board corner its
// orientation test picks, so the comparison tries the four labellings (each
// axis read forwards or backwards) and keeps the one with the smallest
// corner RMS. The pose is compared by where it puts the camera: the pose
// (scaleX, alpha) and (-scaleX, alpha + pi) are the same camera.

#include <optional>

#include "detect/detection.h"
#include "tools/synth/frame_truth.h"

namespace quorel {

// How a detection's grid labels map onto page corners: label column c is
// page column 11 - c when flipColumns, label row r page row 6 - r when flipRows.
struct Labelling {
  bool flipColumns = false, flipRows = false;
  bool operator==(const Labelling&) const = default;
};

struct TruthError {
  Labelling labels;
  int corners = 0;              // corners both detected and visible in the truth
  double rmsPixels = 0;         // over those corners
  double maxPixels = 0;
  double azimuthDegrees = 0;    // |detected - true| camera azimuth about the page centre, 0..180
  // RMS over every page corner visible in the truth of the distance, in
  // lens-corrected pixels, between the corner projected through the
  // detection's pose (field of view, rotations, translations, scales) and
  // its true raw pixel corrected through the detection's lens (centre and
  // factor): what the back-projection and texturing take from the map.
  double reprojectionPixels = 0;
};

// Camera azimuth in degrees about the page centre (kPageCentreX, kPageCentreY),
// in page axes, for a detection read through `labels`; frame size in pixels.
double detectedCameraAzimuth(const Detection& detection, const Labelling& labels, int width, int height);

// Camera azimuth in degrees about the page centre, from the truth.
double trueCameraAzimuth(const synth::FrameTruth& truth);

// The error of a detection (its corners, pose and lens) against the truth
// of its frame; empty when no corner visible in the truth was detected.
std::optional<TruthError> truthError(const Detection& detection, const synth::FrameTruth& truth, int width, int height);

}  // namespace quorel
