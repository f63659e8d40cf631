#pragma once
// The camera path of a synthetic scan: a fixed camera looks down at the page
// centre while the page is turned by hand through `turn` degrees.
//
// Page azimuth a (degrees): the page turned counterclockwise, seen from
// above, by a about its centre. At a = 0 the camera stands on the page's -y
// side, so the board's long (x) axis runs across the frame. Frame i of n has
// a = startAzimuth + turn * i / n. Seen from the page, the camera sits at
// azimuth -90 - a degrees around the page centre, `elevation` degrees above
// the page, `distance` cells from the centre.
//
// Jitter models an unsteady hand: per frame, seeded, uniformly within
// +-jitter x (1 degree of azimuth, 2 degrees of elevation, 3 % of distance,
// 0.3 cells of aim on the page, 2 degrees of roll).
//
// Aim offset: the camera, standing where it would, looks `aimOffset` cells
// past the page centre instead, in a direction that turns by the golden
// angle (137.5 degrees) from frame to frame, so that the board visits every
// edge and corner of the frame.

#include <cstdint>

#include "tools/synth/synth_camera.h"

namespace quorel {

namespace synth {

struct ScanSettings {
  int frames = 36;  // 1..10000
  int width = 640, height = 480;
  double elevation = 45.0;    // degrees above the page, (0, 90]
  double distance = 20.0;     // cells from the page centre, 2..1000
  double angle = 50.0;        // field of view across the frame width, degrees, (0, 180)
  double lensFactor = 0.5;    // the detection's "centerFact", 0.35..0.65 and not folding the
                              // picture inside the frame; 0.5: no distortion, below: barrel
  double barrel = 0.0;        // the camera's wide-angle barrel (synth_camera.h), -0.5..0, not folding
                              // the picture inside the frame; 0: none
  double aimOffset = 0.0;     // cells, 0..100
  double startAzimuth = 0.0;  // page azimuth of frame 0, degrees
  double turn = 360.0;        // degrees turned over the whole scan
  double jitter = 0.0;        // 0..1
  uint64_t seed = 1;
};

// Raises "synth: ..." on settings outside the ranges above (or not finite).
void validateScan(const ScanSettings& scan);

struct FramePose {
  double pageAzimuth;  // degrees, jitter included
  SynthCamera camera;  // in the board frame of the turned page
};

// The camera of frame `index` (0 .. frames - 1); the settings must be valid.
FramePose framePose(const ScanSettings& scan, int index);

}  // namespace synth

}  // namespace quorel
