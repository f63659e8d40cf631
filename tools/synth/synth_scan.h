#pragma once
// A whole synthetic scan: what to render, frame by frame, and the step
// messages a capture would send (header, frames, end).

#include "tools/synth/frame_samples.h"
#include "tools/synth/frame_truth.h"
#include "tools/synth/scan_path.h"
#include "tools/synth/synth_render.h"
#include "quorel/tree.h"

namespace quorel {

namespace synth {

struct SynthScan {
  ScanSettings scan;
  ObjectShape object;
  RenderSettings render;
};

struct SynthFrame {
  YuvFrame image;
  FrameTruth truth;
};

// Raises "synth: ..." on any setting out of range.
void validate(const SynthScan& job);

// Frame `index` (0 .. frames - 1) of a valid scan.
SynthFrame renderScanFrame(const SynthScan& job, int index);

// The scan's settings as a map, for the record: "frames", "elevation",
// "distance", "angle", "lensFactor", "startAzimuth", "turn", "jitter",
// "object", "radius", "boxX", "boxY", "boxZ", "supersample", "blur",
// "noise", "gradient", "exposure", "motion", "motionAngle", "shadow", "jpeg", "look"
// ("camera" or "ideal"), "noiseSeed", "jitterSeed" (seeds as decimal text); "barrel" and
// "aimOffset" only when they are not 0.
pnt settingsRecord(const SynthScan& job);

// Stream header as the capture step forwards it: "eventType" 4097, "dataX",
// "dataY", "dataFormat" "CPU::u_1x16", "capture" {"count_max" frames,
// "mode" 3 for YUYV else 0}, "VideoFormat" "YUYV16" for YUYV; and "synth",
// the settingsRecord.
pnt streamHeader(const SynthScan& job, SampleFormat format);
// Frame message: "eventType" 4101, "data" (frame_samples.h), "truth"
// (frame_truth.h).
pnt frameMessage(const SynthFrame& frame, SampleFormat format);
// End message: "eventType" 4100.
pnt endMessage();

}  // namespace synth

}  // namespace quorel
