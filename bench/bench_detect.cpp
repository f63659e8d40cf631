// Checkerboard detection per 640 x 480 frame on synthetic scans: 24 frames in
// each of six categories (clean, soft focus, blurred, noisy, uneven
// lighting, a sphere on the page), the page turning through a full circle
// under an unsteady hand, the lens slightly barrel-shaped. Category numbers follow the enum below. Each
// category reports its detection rate, corner error against the truth, the
// mean time of every stage and the 95th-percentile frame time.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "detect/cpu_det.h"
#include "tools/detect_stream/truth_error.h"
#include "tools/synth/synth_scan.h"

namespace {

constexpr int kFramesPerCategory = 24;

enum Category { kClean, kSoftFocus, kBlurred, kNoisy, kUnevenLight, kSphere };

struct RenderedFrame {
  synth::FrameTruth truth;
  pnt message;
};

synth::SynthScan scanOf(Category category) {
  synth::SynthScan job;
  job.scan.frames = kFramesPerCategory;
  job.scan.angle = 52;
  job.scan.lensFactor = 0.505;
  job.scan.elevation = 50;
  job.scan.distance = 22;
  job.scan.jitter = 1;
  // The Gaussian of one 1-2-1 smoothing pass (variance 1/2) for soft focus, of three for blurred.
  if (category == kSoftFocus) job.render.blurSigma = std::sqrt(0.5);
  if (category == kBlurred) job.render.blurSigma = std::sqrt(1.5);
  if (category == kNoisy) job.render.noiseSigma = 6;
  if (category == kUnevenLight) job.render.gradient = 0.5;
  if (category == kSphere) job.object.kind = synth::ObjectKind::Sphere, job.object.radius = 1.6;
  return job;
}

const std::vector<RenderedFrame>& framesOf(Category category) {
  static std::map<Category, std::vector<RenderedFrame>> cache;
  std::vector<RenderedFrame>& frames = cache[category];
  if (!frames.empty()) return frames;
  const synth::SynthScan job = scanOf(category);
  for (int i = 0; i < kFramesPerCategory; ++i) {
    const synth::SynthFrame f = synth::renderScanFrame(job, i);
    frames.push_back({f.truth, synth::frameMessage(f, synth::SampleFormat::Luma)});
  }
  return frames;
}

void BM_Detect(benchmark::State& state) {
  const Category category = static_cast<Category>(state.range(0));
  const std::vector<RenderedFrame>& frames = framesOf(category);
  CpuDet det;
  det.onEvent(synth::streamHeader(scanOf(category), synth::SampleFormat::Luma));
  std::size_t next = 0;
  int found = 0, frameCount = 0, corners = 0;
  double squaredError = 0, worst = 0, azimuthError = 0;
  DetectionTimes sum;
  std::vector<double> totals;
  for (auto _ : state) {
    const RenderedFrame& f = frames[next];
    next = (next + 1) % frames.size();
    det.onEvent(f.message);
    state.PauseTiming();
    const DetectionTimes& t = det.times();
    sum.edges += t.edges, sum.tiles += t.tiles, sum.clusters += t.clusters, sum.grid += t.grid, sum.fit += t.fit;
    totals.push_back(t.total);
    ++frameCount;
    pnt detection;
    if (f.message.find("detection", detection)) {
      ++found;
      if (const std::optional<TruthError> e = truthError(detection, f.truth, 640, 480)) {
        squaredError += e->rmsPixels * e->rmsPixels * e->corners;
        corners += e->corners;
        worst = std::max(worst, e->maxPixels);
        azimuthError = std::max(azimuthError, e->azimuthDegrees);
      }
    }
    state.ResumeTiming();
  }
  std::sort(totals.begin(), totals.end());
  const double n = frameCount;
  state.counters["rate"] = found / n;
  state.counters["rms_px"] = corners == 0 ? 0 : std::sqrt(squaredError / corners);
  state.counters["worst_px"] = worst;
  state.counters["azimuth_deg"] = azimuthError;
  state.counters["edges_ms"] = sum.edges / n;
  state.counters["tiles_ms"] = sum.tiles / n;
  state.counters["clusters_ms"] = sum.clusters / n;
  state.counters["grid_ms"] = sum.grid / n;
  state.counters["fit_ms"] = sum.fit / n;
  state.counters["p95_ms"] = totals[std::min(totals.size() - 1, static_cast<std::size_t>(0.95 * n))];
}
BENCHMARK(BM_Detect)
    ->ArgName("category")
    ->DenseRange(kClean, kSphere)
    ->Iterations(4 * kFramesPerCategory)
    ->Unit(benchmark::kMillisecond);

}  // namespace
