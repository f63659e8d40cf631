// Another surface method against edges alone on every object of the
// synthetic set (tools/synth/object_set.h): camera-look scans of 120
// frames round the page, the camera 45 degrees above it, every object
// casting a shadow, scanned with the built-in settings (the Mesher's
// threshold too, as a user's scan is: a lower one lets the page's
// back-projected edges into the mesh as blobs far from the object). Per
// object, measured against the true object in voxels (cube size / 256) over the mesh's area: the median and 90th percentile of
// the mesh's distance from the surface, and the share of the surface
// covered within 3 voxels; with the time its mesh pass adds to the scan
// with edges alone.
//
// The benchmarks are named by the half of the set: "tuning/..." are the
// objects the method and its constants were chosen on, "report/..." the
// objects that judge it. Needs an X display:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/release/bench/bench_surface_methods --benchmark_filter=report
// QUOREL_KEEP_STREAMS=DIR keeps each object's frame stream in DIR and
// reuses it on the next run (delete them when the renderer changes);
// QUOREL_RENDER_ONLY=1 with it renders the missing streams and measures
// nothing. The other method is the fused surface; QUOREL_SURFACE=carve
// or =evidence sets carving by the page's grey or by evidence instead; the
// counters take its name.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <optional>
#include <filesystem>
#include <string>
#include <string_view>

#include "object_streams.h"
#include "tools/surface_fit/method_comparison.h"
#include "tools/synth/scan_files.h"
#include "tools/synth/object_set.h"

namespace quorel {

namespace {

constexpr int kFrames = 120;

struct OtherMethod {
  SurfaceMethod method;
  std::string name;  // the counters' prefix
};

OtherMethod otherMethod() {
  const char* chosen = std::getenv("QUOREL_SURFACE");
  if (chosen && std::string_view(chosen) == "carve") return {SurfaceMethod::EdgesWithCarving, "carve"};
  if (chosen && std::string_view(chosen) == "evidence") return {SurfaceMethod::Evidence, "evidence"};
  return {SurfaceMethod::Fusion, "fusion"};
}

void BM_SurfaceMethods(benchmark::State& state, const synth::NamedObject& object) {
  const synth::SynthScan job = synth::scanOf(object, kFrames);
  const ObjectStream kept = objectStream(object.name);
  const std::string& stream = kept.path;
  const bool keep = kept.kept;
  if (keep && std::getenv("QUOREL_RENDER_ONLY")) {
    for (auto _ : state)
      if (!std::filesystem::exists(stream)) synth::writeFrameStream(job, synth::SampleFormat::Yuyv, stream);
    return;
  }
  const OtherMethod other = otherMethod();
  for (auto _ : state) {
    const MethodComparison m = compareSurfaceMethods(job, stream, std::nullopt, other.method, keep);
    state.counters["frames"] = m.storedFrames;
    state.counters["edges_median"] = m.edges.median;
    state.counters["edges_p90"] = m.edges.p90;
    state.counters["edges_cover"] = m.edges.coverage;
    state.counters[other.name + "_median"] = m.carving.median;
    state.counters[other.name + "_p90"] = m.carving.p90;
    state.counters[other.name + "_cover"] = m.carving.coverage;
    const double edgesScan = m.scanSeconds + m.edgesSeconds;
    state.counters["scan_s"] = edgesScan;
    state.counters[other.name + "_added"] = (m.carvingSeconds - m.edgesSeconds) / edgesScan;
  }
  if (!keep) std::filesystem::remove(stream);
}

const bool kRegistered = [] {
  for (const synth::NamedObject& object : synth::objectSet()) {
    const std::string half = object.half == synth::ObjectHalf::Tuning ? "tuning/" : "report/";
    benchmark::RegisterBenchmark(("BM_SurfaceMethods/" + half + std::string(object.name)).c_str(), BM_SurfaceMethods,
                                 object)
        ->Iterations(1)
        ->Unit(benchmark::kSecond);
  }
  return true;
}();

}  // namespace

}  // namespace quorel
