// Both surface methods on camera-look synthetic scans of 120 frames round
// the page (camera 45 degrees above it): edges only and edges with carving,
// per object, measured against the true object in voxels (cube size / 256):
// the median and 90th percentile of the mesh's distance from the surface,
// and the share of the surface covered within 3 voxels; with the time of
// the scan both share (stream and volume) and of each method's mesh pass.
// The vase's frames carry its shadow. Needs an X display:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/release/bench/bench_surface_methods

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "tools/surface_fit/method_comparison.h"

namespace quorel {

namespace {

constexpr int kFrames = 120;
// The Mesher's threshold for a scan of this many frames (the built-in 220
// suits about 300).
constexpr float kMeshThreshold = 100.0f;

void BM_SurfaceMethods(benchmark::State& state, synth::ObjectKind object, double shadow) {
  synth::SynthScan job;
  job.scan.frames = kFrames;
  job.object.kind = object;
  job.render.shadow = shadow;
  const std::string stream = (std::filesystem::temp_directory_path() / "quorel-bench-methods.ns").string();
  for (auto _ : state) {
    const MethodComparison m = compareSurfaceMethods(job, stream, kMeshThreshold);
    state.counters["frames"] = m.storedFrames;
    state.counters["edges_median"] = m.edges.median;
    state.counters["edges_p90"] = m.edges.p90;
    state.counters["edges_cover"] = m.edges.coverage;
    state.counters["carve_median"] = m.carving.median;
    state.counters["carve_p90"] = m.carving.p90;
    state.counters["carve_cover"] = m.carving.coverage;
    const double edgesScan = m.scanSeconds + m.edgesSeconds;
    state.counters["scan_s"] = edgesScan;
    state.counters["carve_added"] = (m.carvingSeconds - m.edgesSeconds) / edgesScan;
  }
  std::filesystem::remove(stream);
}
BENCHMARK_CAPTURE(BM_SurfaceMethods, sphere, synth::ObjectKind::Sphere, 0.0)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_SurfaceMethods, box, synth::ObjectKind::Box, 0.0)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_SurfaceMethods, vase, synth::ObjectKind::Vase, 0.5)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_SurfaceMethods, bowl, synth::ObjectKind::Bowl, 0.0)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

}  // namespace quorel
