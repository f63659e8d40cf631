#include "tools/synth/scan_path.h"

#include <algorithm>
#include <cmath>

#include "quorel/error.h"
#include "tools/synth/printed_page.h"
#include "tools/synth/synth_camera.h"
#include "tools/synth/synth_random.h"
#include "tools/synth/synth_render.h"

namespace quorel {

namespace synth {
namespace {

// Jitter amplitudes at jitter 1.
constexpr double kAzimuthJitter = 1.0;    // degrees
constexpr double kElevationJitter = 2.0;  // degrees
constexpr double kDistanceJitter = 0.03;  // fraction
constexpr double kAimJitter = 0.3;        // cells
constexpr double kRollJitter = 2.0;       // degrees
// Jitter never takes the camera past the zenith or below the table.
constexpr double kMinElevation = 0.1, kMaxElevation = 90.0;
// Least growth of the lens map (corrected radius per raw radius) accepted.
constexpr double kMinLensSlope = 0.2;
// The division model's denominator must stay above this at the frame's
// corners, or the barrel folds the picture there.
constexpr double kMinBarrelDenominator = 0.2;
// Degrees the aim offset's direction turns from frame to frame.
constexpr double kGoldenAngle = 137.50776405003785;
// Separates the camera paths of different seeds from the noise sequences.
constexpr uint64_t kPathStream = 0x5CA9'0000'0000'0000ull;

bool finite(double v) { return std::isfinite(v); }

}  // namespace

void validateScan(const ScanSettings& s) {
  if (s.frames < 1 || s.frames > 10000) raiseError("synth: frame count %d is not in 1..10000", s.frames);
  if (s.width < 1 || s.height < 1 || s.width > kMaxFrameEdge || s.height > kMaxFrameEdge)
    raiseError("synth: frame size %d x %d is not in 1..%d", s.width, s.height, kMaxFrameEdge);
  if (!(s.elevation > 0.0 && s.elevation <= kMaxElevation))
    raiseError("synth: elevation %g is not in (0, 90]", s.elevation);
  if (!(s.distance >= 2.0 && s.distance <= 1000.0))
    raiseError("synth: distance %g is not in 2..1000 cells", s.distance);
  if (!(s.angle > 0.0 && s.angle < 180.0)) raiseError("synth: field of view %g is not in (0, 180)", s.angle);
  if (!(s.lensFactor >= 0.35 && s.lensFactor <= 0.65))
    raiseError("synth: lens factor %g is not in 0.35..0.65", s.lensFactor);
  // The lens map r -> r ((1 - k) + 2 k r / w) must keep growing out to the
  // frame's corners, or the picture folds over itself there.
  const double k = (s.lensFactor - 0.5) * -4.0;
  const double cornerRadius = std::hypot(s.width, s.height) / 2.0;
  if (!((1.0 - k) + 4.0 * k * cornerRadius / s.width > kMinLensSlope))
    raiseError("synth: lens factor %g folds the picture inside a %d x %d frame", s.lensFactor, s.width, s.height);
  const double cornerFocal = cornerRadius / (s.width * 0.5 / std::tan(s.angle * 0.5 * kDegree));
  if (!(s.barrel >= -0.5 && s.barrel <= 0.0) || !(1.0 + s.barrel * cornerFocal * cornerFocal > kMinBarrelDenominator))
    raiseError("synth: barrel %g is not in -0.5..0 or folds the picture inside a %d x %d frame", s.barrel, s.width,
               s.height);
  if (!(s.aimOffset >= 0.0 && s.aimOffset <= 100.0)) raiseError("synth: aim offset %g is not in 0..100", s.aimOffset);
  if (!finite(s.startAzimuth) || !finite(s.turn) || std::abs(s.startAzimuth) > 1e6 || std::abs(s.turn) > 1e6)
    raiseError("synth: azimuth or turn is not a finite angle");
  if (!(s.jitter >= 0.0 && s.jitter <= 1.0)) raiseError("synth: jitter %g is not in 0..1", s.jitter);
}

FramePose framePose(const ScanSettings& s, int index) {
  SynthRandom random(s.seed, kPathStream + static_cast<uint64_t>(index));
  const double j = s.jitter;
  const double pageAzimuth = s.startAzimuth + s.turn * index / s.frames + j * kAzimuthJitter * random.symmetric();
  const double elevation =
      std::clamp(s.elevation + j * kElevationJitter * random.symmetric(), kMinElevation, kMaxElevation);
  const double distance = s.distance * (1.0 + j * kDistanceJitter * random.symmetric());
  V3d target(kPageCentreX + j * kAimJitter * random.symmetric(), kPageCentreY + j * kAimJitter * random.symmetric(),
             0.0);
  const double roll = j * kRollJitter * random.symmetric();

  const double azimuth = (-90.0 - pageAzimuth) * kDegree;
  const double aimAngle = kGoldenAngle * index * kDegree;
  target += V3d(std::cos(aimAngle), std::sin(aimAngle), 0.0) * s.aimOffset;
  const double ground = distance * std::cos(elevation * kDegree);
  const V3d position(kPageCentreX + ground * std::cos(azimuth), kPageCentreY + ground * std::sin(azimuth),
                     distance * std::sin(elevation * kDegree));
  // Up the picture: away from the camera along the page, and up. Below the
  // zenith this is the usual upright camera; at the zenith it still turns
  // the picture with the page.
  const V3d up(-std::cos(azimuth), -std::sin(azimuth), 1.0);
  return FramePose{pageAzimuth, SynthCamera(s.width, s.height, s.angle, s.lensFactor, position, target, up, roll, s.barrel)};
}

}  // namespace synth

}  // namespace quorel
