// The previous accepted pose: its reuse on frames where it matters (an
// object hides grid lines, so the 7-and-12 test fails and no quad forms),
// and a frame whose fit misses leaving it as it was.

#include <gtest/gtest.h>

#include <string>

#include "detect/cpu_det.h"
#include "tools/detect_stream/truth_error.h"
#include "tools/synth/synth_scan.h"

namespace quorel {

namespace {

// A low wall, longer than the board, lying across the page centre; the page
// turns 1 degree per frame (a slow hand at webcam rates) from where the wall
// hides little to where it hides the rows behind it. Cut in two, the grid
// can be numbered neither by its lines nor by its corners' neighbours.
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
  job.object.boxSize = {14, 0.6, 2};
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
    EXPECT_GT(fresh.searches().front().corners, 40) << "frame " << i;  // the corners are there, the grid is not
    ++hidden;
    if (!found) continue;
    ++carried;
    const std::optional<TruthError> e =
        truthError(detectionFromMap(detection), frame.truth, job.scan.width, job.scan.height);
    ASSERT_TRUE(e.has_value()) << "frame " << i;
    EXPECT_LT(e->rmsPixels, 0.2) << "frame " << i;
    EXPECT_LT(e->azimuthDegrees, 0.26) << "frame " << i;
  }
  // Measured: the grid fails in 11 frames, the previous pose carries 10 (in
  // one the page turned too far for the 7 px re-match of the reuse).
  EXPECT_GE(hidden, 8);
  EXPECT_GE(carried, hidden - 1);
}

TEST(PreviousPoseTest, AFitThatMissesLeavesThePreviousPose) {
  // A torn frame, as a camera delivers one when a transfer stalls: its lower
  // half is from a moment later, the page turned one degree further. The grid
  // forms and the fit runs twice, but no single pose fits both halves.
  synth::SynthScan job = wallScan();
  job.object.kind = synth::ObjectKind::None;
  job.scan.startAzimuth = 20;
  job.scan.turn = 1;
  job.scan.jitter = 0;
  job.scan.frames = 1;
  synth::SynthScan later = job;
  later.scan.startAzimuth += 1;
  const pnt header = synth::streamHeader(job, synth::SampleFormat::Luma);
  CpuDet det;
  det.onEvent(header);
  const synth::SynthFrame whole = synth::renderScanFrame(job, 0);
  pnt accepted;
  ASSERT_TRUE(detected(det, whole, accepted));
  EXPECT_TRUE(det.previous().has("angle"));

  synth::SynthFrame torn = whole;
  const synth::SynthFrame next = synth::renderScanFrame(later, 0);
  const std::size_t half = torn.image.y.size() / 2;
  std::copy(next.image.y.begin() + static_cast<std::ptrdiff_t>(half), next.image.y.end(),
            torn.image.y.begin() + static_cast<std::ptrdiff_t>(half));
  pnt none;
  EXPECT_FALSE(detected(det, torn, none));
  bool fitted = false;
  for (const SearchRecord& s : det.searches()) {
    if (!s.fitError) continue;
    fitted = true;
    EXPECT_GE(*s.fitError, 0.5f);
  }
  EXPECT_TRUE(fitted);  // rejected for its error, not for want of a grid

  const char* keys[] = {"res",  "angle",  "alpha",      "beta",       "gamma",      "scaleX",
                        "scaleY", "centerFact", "translateX", "translateY", "translateZ"};
  for (const char* key : keys) EXPECT_EQ(det.previous().child(key).rFloat(), accepted.child(key).rFloat()) << key;
}

}  // namespace quorel
