// Checkerboard detection per 640 x 480 frame on rendered scans: 24 frames in
// each of six categories (clean, soft focus, blurred, noisy, uneven
// lighting, a sphere on the page), the page turning through a full circle as
// in a scan. Category numbers follow the enum below. Each
// category reports its detection rate, corner error against the truth, the
// mean time of every stage and the 95th-percentile frame time.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "detect/cpu_det.h"
#include "tools/board_scene/board_scene.h"

namespace {

constexpr int kFramesPerCategory = 24;

// kSoftFocus: one 1-2-1 smoothing pass; kBlurred: three.
enum Category { kClean, kSoftFocus, kBlurred, kNoisy, kUnevenLight, kSphere };

struct RenderedFrame {
  std::unique_ptr<BoardScene> scene;
  pnt message;
};

pnt headerMessage() {
  pnt h = pnt::make(tNameSpace);
  h.addInt("eventType", InitMessage);
  h.addInt("dataX", 640);
  h.addInt("dataY", 480);
  return h;
}

const std::vector<RenderedFrame>& framesOf(Category category) {
  static std::map<Category, std::vector<RenderedFrame>> cache;
  std::vector<RenderedFrame>& frames = cache[category];
  if (!frames.empty()) return frames;
  for (int i = 0; i < kFramesPerCategory; ++i) {
    SceneView v;
    v.pose.angle = 50 + static_cast<float>(i % 4) * 2;
    v.pose.alpha = -3.1f + 6.2f * static_cast<float>(i) / kFramesPerCategory;
    v.pose.beta = 0.6f + 0.05f * static_cast<float>(i % 5);
    v.pose.gamma = 0.04f * static_cast<float>(i % 3 - 1);
    v.pose.translateX = -5.5f;
    v.pose.translateY = -3;
    v.pose.translateZ = -21 - static_cast<float>(i % 3);
    v.lensK = 0.01f * static_cast<float>(i % 5 - 2);
    if (category == kSoftFocus) v.blurPasses = 1;
    if (category == kBlurred) v.blurPasses = 3;
    if (category == kNoisy) v.noise = 6;
    if (category == kUnevenLight) v.lightGradient = 0.5f;
    if (category == kSphere) v.sphereRadius = 1.6f;
    RenderedFrame f{std::make_unique<BoardScene>(v), pnt::make(tNameSpace)};
    f.message.addInt("eventType", DataMessage);
    f.message.addArray("data", f.scene->frame());
    frames.push_back(std::move(f));
  }
  return frames;
}

void BM_Detect(benchmark::State& state) {
  const Category category = static_cast<Category>(state.range(0));
  const std::vector<RenderedFrame>& frames = framesOf(category);
  CpuDet det;
  det.onEvent(headerMessage());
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
      const CornerAccuracy a = measureCorners(detection.child("resultOK").rCa(), *f.scene);
      squaredError += a.rms * a.rms * a.corners;
      corners += a.corners;
      worst = std::max(worst, a.worst);
      const double az = detectedAzimuth(detection, a.labels, 640, 480) - trueAzimuth(*f.scene);
      azimuthError = std::max(azimuthError, std::fabs(std::remainder(az, 360.0)));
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
