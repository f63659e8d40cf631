#pragma once
// The detection run over a synthetic scan as over a camera stream (each frame
// after the one before), measured against the scan's truth: the share of
// frames accepted and, over the accepted ones, the worst corner error,
// re-projection error and azimuth error (tools/detect_stream/truth_error.h).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "detect/cpu_det.h"
#include "tools/detect_stream/truth_error.h"
#include "tools/synth/synth_scan.h"

namespace quorel {

struct ScanAccuracy {
  int accepted = 0;
  double worstCorner = 0, worstReprojection = 0, worstAzimuth = 0;  // px, px, degrees
  // Squared corner errors summed over every matched corner of the accepted
  // frames, and their count: the scan's pooled corner RMS.
  double squaredCornerError = 0;
  int corners = 0;

  double cornerRms() const { return corners == 0 ? 0 : std::sqrt(squaredCornerError / corners); }

  std::string describe(const std::string& name) const {
    return name + ": accepted " + std::to_string(accepted) + " corner " + std::to_string(worstCorner) +
           " reprojection " + std::to_string(worstReprojection) + " azimuth " + std::to_string(worstAzimuth);
  }
};

// What a scan must reach.
struct AccuracyLimits {
  int minAccepted;
  double cornerRms;        // px, worst accepted frame
  double reprojectionRms;  // px, worst accepted frame
  double azimuthDegrees;   // worst accepted frame
};

// Expects a within limits (the worst values strictly below them), and
// records what was measured as the test's property `name`.
inline void expectWithin(const ScanAccuracy& a, const AccuracyLimits& limits, const std::string& name) {
  const std::string measured = a.describe(name);
  EXPECT_GE(a.accepted, limits.minAccepted) << measured;
  EXPECT_LT(a.worstCorner, limits.cornerRms) << measured;
  EXPECT_LT(a.worstReprojection, limits.reprojectionRms) << measured;
  EXPECT_LT(a.worstAzimuth, limits.azimuthDegrees) << measured;
  ::testing::Test::RecordProperty(name, measured);
}

// Frames 0 .. frames - 1 of job through one CpuDet; afterFrame (when given)
// sees the detector after each frame. A detection the truth cannot be
// compared with fails the test.
inline ScanAccuracy measureScan(const synth::SynthScan& job, int frames,
                                const std::function<void(const CpuDet&)>& afterFrame = {}, bool coarseSearch = false) {
  CpuDet det;
  det.setCoarseSearch(coarseSearch);
  det.onEvent(synth::streamHeader(job, synth::SampleFormat::Luma));
  ScanAccuracy a;
  for (int i = 0; i < frames; ++i) {
    const synth::SynthFrame frame = synth::renderScanFrame(job, i);
    const pnt message = synth::frameMessage(frame, synth::SampleFormat::Luma);
    det.onEvent(message);
    if (afterFrame) afterFrame(det);
    pnt detection;
    if (!message.find("detection", detection)) continue;
    ++a.accepted;
    const std::optional<TruthError> e =
        truthError(detectionFromMap(detection), frame.truth, job.scan.width, job.scan.height);
    EXPECT_TRUE(e.has_value()) << "frame " << i;
    if (!e) continue;
    a.worstCorner = std::max(a.worstCorner, e->rmsPixels);
    a.squaredCornerError += e->rmsPixels * e->rmsPixels * e->corners;
    a.corners += e->corners;
    a.worstReprojection = std::max(a.worstReprojection, e->reprojectionPixels);
    a.worstAzimuth = std::max(a.worstAzimuth, e->azimuthDegrees);
  }
  return a;
}

}  // namespace quorel
