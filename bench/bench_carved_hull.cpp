// The carving alone, on 120 rendered frames of a box round the page at their
// true poses (camera 45 degrees above it, as bench_surface_methods): each
// frame's page mask (by grey and by pattern), and the hull of all frames,
// carved (by grey and by pattern) and also refined
// (its wall time and the processor time of all its threads). No display
// needed:
//   build/release/bench/bench_carved_hull

#include <benchmark/benchmark.h>

#include <ctime>
#include <vector>

#include "detect/detection.h"
#include "scan/carve/carved_hull.h"
#include "scan/carve/frame_pixels.h"
#include "scan/carve/page_mask.h"
#include "scan/carve/page_pattern.h"
#include "quorel/chain.h"
#include "tools/synth/frame_samples.h"
#include "tools/synth/synth_scan.h"

namespace quorel {

namespace {

constexpr int kFrames = 120;

struct Frames {
  std::vector<StoredFrame> stored;
  std::vector<int32_t> indices;
  StreamShape shape;
};

const Frames& renderedFrames() {
  static const Frames frames = [] {
    synth::SynthScan job;
    job.scan.frames = kFrames;
    job.object.kind = synth::ObjectKind::Box;
    Frames made{{}, {}, StreamShape{job.scan.width, job.scan.height, true}};
    for (int i = 0; i < kFrames; ++i) {
      const synth::SynthFrame rendered = synth::renderScanFrame(job, i);
      Detection detection;
      detection.pose = rendered.truth.pose;
      pnt frame = makeMessage(DataMessage);
      frame.addArray("data", synth::frameSamples(rendered.image, synth::SampleFormat::Yuyv));
      frame.addNameSpace("detection", detectionMap(detection).rNs());
      made.stored.push_back(StoredFrame{frame, rendered.truth.pose});
      made.indices.push_back(i);
    }
    return made;
  }();
  return frames;
}

void BM_PageMask(benchmark::State& state) {
  const Frames& frames = renderedFrames();
  int i = 0;
  for (auto _ : state) {
    const StoredFrame& frame = frames.stored[static_cast<std::size_t>(i)];
    const PageMask mask = pageMask(frame.samples(), frames.shape, frame.pose, BoardSize{});
    benchmark::DoNotOptimize(mask.classes.data());
    i = (i + 1) % kFrames;
  }
}
BENCHMARK(BM_PageMask)->Unit(benchmark::kMillisecond);

// The page told by its pattern (page_pattern.h), over the cube's outline as
// the carving asks for it.
void BM_PatternMask(benchmark::State& state) {
  const Frames& frames = renderedFrames();
  int i = 0;
  for (auto _ : state) {
    const StoredFrame& frame = frames.stored[static_cast<std::size_t>(i)];
    const PageMask mask = patternMask(framePixels(frame.samples(), frames.shape.width, frames.shape.height, true),
                                      frame.pose, BoardSize{});
    benchmark::DoNotOptimize(mask.classes.data());
    i = (i + 1) % kFrames;
  }
}
BENCHMARK(BM_PatternMask)->Unit(benchmark::kMillisecond);

// The hull carved, and with `refined` its edge voxels refined too.
void carveHull(benchmark::State& state, bool refined, PageEvidence evidence = PageEvidence::Grey) {
  const Frames& frames = renderedFrames();
  for (auto _ : state) {
    const std::clock_t start = std::clock();
    CarvedHull hull{CubePlacement{}, kHullSide, evidence};
    hull.carve(frames.stored, frames.indices, frames.shape);
    if (refined) hull.refine();
    // The processor time of all the carving threads: steadier than the
    // wall time on a shared machine.
    state.counters["cpu_s"] = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
    state.counters["solid"] = hull.solidShare();
  }
}

void BM_CarveHull(benchmark::State& state) { carveHull(state, false); }
BENCHMARK(BM_CarveHull)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CarveAndRefineHull(benchmark::State& state) { carveHull(state, true); }
BENCHMARK(BM_CarveAndRefineHull)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CarveHullByPattern(benchmark::State& state) { carveHull(state, false, PageEvidence::Pattern); }
BENCHMARK(BM_CarveHullByPattern)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

}  // namespace quorel
