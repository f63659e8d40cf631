// The reuse of the previous accepted pose, on frames where it matters: an
// object hides grid lines, so the 7-and-12 test fails and no quad forms.

#include <gtest/gtest.h>

#include <string>

#include "detect/cpu_det.h"
#include "tools/detect_stream/truth_error.h"
#include "tools/synth/synth_scan.h"

namespace {

// A long low box lying across the page centre; the page turns 1 degree per
// frame (a slow hand at webcam rates) from where the box hides little to
// where it hides the rows behind it.
synth::SynthScan wallScan() {
  synth::SynthScan job;
  job.scan.frames = 16;
  job.scan.angle = 52;
  job.scan.lensFactor = 0.505;
  job.scan.elevation = 50;
  job.scan.distance = 22;
  job.scan.startAzimuth = 76;
  job.scan.turn = -16;
  job.scan.jitter = 0.3;
  job.object.kind = synth::ObjectKind::Box;
  job.object.boxSize = {10, 0.6, 2};
  job.render.supersample = 2;
  synth::validate(job);
  return job;
}

bool detected(CpuDet& det, const synth::SynthFrame& frame, pnt& detection) {
  const pnt message = synth::frameMessage(frame, synth::SampleFormat::Luma);
  det.onEvent(message);
  return message.find("detection", detection);
}

}  // namespace

TEST(PreviousPoseTest, CarriesFramesWhoseGridLinesAnObjectHides) {
  const synth::SynthScan job = wallScan();
  const pnt header = synth::streamHeader(job, synth::SampleFormat::Luma);
  CpuDet scan;
  scan.onEvent(header);
  int hidden = 0, carried = 0;
  for (int i = 0; i < job.scan.frames; ++i) {
    const synth::SynthFrame frame = synth::renderScanFrame(job, i);
    CpuDet fresh;  // no previous pose: only the grid itself can be found
    fresh.onEvent(header);
    pnt alone, detection;
    const bool gridFound = detected(fresh, frame, alone);
    const bool found = detected(scan, frame, detection);
    if (gridFound) {
      ASSERT_TRUE(found) << "frame " << i;
      continue;
    }
    EXPECT_GT(fresh.cornerPoints().size(), 40u) << "frame " << i;  // the corners are there, the grid is not
    ++hidden;
    if (!found) continue;
    ++carried;
    const std::optional<TruthError> e = truthError(detection, frame.truth, job.scan.width, job.scan.height);
    ASSERT_TRUE(e.has_value()) << "frame " << i;
    EXPECT_LT(e->rmsPixels, 0.2) << "frame " << i;
    EXPECT_LT(e->azimuthDegrees, 0.26) << "frame " << i;
  }
  // Measured: the grid fails in 10 frames, the previous pose carries 9 (in
  // one the page turned too far for the 7 px re-match of the reuse).
  EXPECT_GE(hidden, 8);
  EXPECT_GE(carried, hidden - 1);
}
