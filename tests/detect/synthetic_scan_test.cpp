// A synthetic scan through the detection step as the chain runs it: the
// stream header, every frame, the end message, each passed on to the next
// step.

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "quorel/chain.h"
#include "detect/cpu_det.h"
#include "quorel/diag.h"
#include "tools/detect_stream/truth_error.h"
#include "tools/synth/synth_scan.h"

namespace quorel {

namespace {

// Keeps every message the step passes on.
class Collector : public cChain {
 public:
  void onEvent(const pnt& message) override { messages.push_back(message); }
  std::vector<pnt> messages;
};

}  // namespace

TEST(SyntheticScanTest, EveryCleanFrameOfATurningPageIsFoundAccurately) {
  // A sphere on the page, turned once round by an unsteady hand; 2 x 2
  // supersampling keeps the test fast.
  synth::SynthScan job;
  job.scan.frames = 12;
  job.scan.width = 640;
  job.scan.height = 480;
  job.scan.distance = 22;
  job.scan.elevation = 50;
  job.scan.angle = 52;
  job.scan.jitter = 1;
  job.object.kind = synth::ObjectKind::Sphere;
  job.object.radius = 1.5;
  job.render.supersample = 2;
  synth::validate(job);

  CpuDet det;
  Collector next;
  det.setNext(&next);
  std::ostringstream timing;
  DiagRedirect quiet(timing);
  det.onEvent(synth::streamHeader(job, synth::SampleFormat::Luma));
  // The step adds "detection" to the frame message it is given, in place.
  std::vector<synth::FrameTruth> truths;
  std::vector<pnt> frames;
  for (int i = 0; i < job.scan.frames; ++i) {
    const synth::SynthFrame frame = synth::renderScanFrame(job, i);
    truths.push_back(frame.truth);
    frames.push_back(synth::frameMessage(frame, synth::SampleFormat::Luma));
    det.onEvent(frames.back());
  }
  det.onEvent(synth::endMessage());

  ASSERT_FALSE(next.messages.empty());
  EXPECT_EQ(next.messages.back().child("eventType").rInt(), EndMessage);
  for (std::size_t i = 0; i < truths.size(); ++i) {
    const pnt& frame = frames[i];
    pnt detection;
    ASSERT_TRUE(frame.find("detection", detection)) << "frame " << i;
    const std::optional<TruthError> e =
        truthError(detectionFromMap(detection), truths[i], job.scan.width, job.scan.height);
    ASSERT_TRUE(e.has_value()) << "frame " << i;
    EXPECT_LT(e->rmsPixels, 0.5) << "frame " << i;
    EXPECT_LT(e->azimuthDegrees, 0.5) << "frame " << i;
  }
  EXPECT_NE(timing.str().find("CpuDet time ="), std::string::npos);
}

}  // namespace quorel
