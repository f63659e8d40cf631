// Synthetic frame rendering: one 640 x 480 frame of the default scan (page,
// sphere), at several supersampling levels, and with every effect on.

#include <benchmark/benchmark.h>

#include "tools/synth/synth_scan.h"

namespace quorel {

namespace {

// A sphere scan with every other setting at the job's defaults; only the supersampling level
// varies between the cases.
synth::SynthScan defaultScan(int supersample) {
  synth::SynthScan job;
  job.object.kind = synth::ObjectKind::Sphere;
  job.render.supersample = supersample;
  return job;
}

void BM_RenderFrame(benchmark::State& state) {
  const synth::SynthScan job = defaultScan(static_cast<int>(state.range(0)));
  int frame = 0;
  // The frame index wraps at the scan's length, so the iterations step through the scan's poses in
  // turn instead of rendering one view again.
  for (auto _ : state) benchmark::DoNotOptimize(synth::renderScanFrame(job, frame++ % job.scan.frames));
}
BENCHMARK(BM_RenderFrame)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

void BM_RenderFrameAllEffects(benchmark::State& state) {
  // Set at supersampling 4, so its time minus that of BM_RenderFrame/4 is what blur, noise,
  // gradient and the lens factor add.
  synth::SynthScan job = defaultScan(4);
  job.render.blurSigma = 1.0;
  job.render.noiseSigma = 2.0;
  job.render.gradient = 0.3;
  job.scan.lensFactor = 0.55;
  int frame = 0;
  for (auto _ : state) benchmark::DoNotOptimize(synth::renderScanFrame(job, frame++ % job.scan.frames));
}
BENCHMARK(BM_RenderFrameAllEffects)->Unit(benchmark::kMillisecond);

void BM_FrameMessage(benchmark::State& state) {
  // Rendered once before the loop, so only the making of the YUYV frame message is timed.
  const synth::SynthFrame frame = synth::renderScanFrame(defaultScan(1), 0);
  for (auto _ : state) benchmark::DoNotOptimize(synth::frameMessage(frame, synth::SampleFormat::Yuyv));
}
BENCHMARK(BM_FrameMessage)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace quorel
