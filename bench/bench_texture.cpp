// The mesh's colour on the objects of the synthetic set painted in two
// colours (tools/synth/object_set.h): camera-look scans of 120 frames round
// the page, the camera 45 degrees above it, scanned with the built-in
// settings. Per object: the share of the mesh's surface showing the right
// paint (tools/surface_fit/texture_fit.h: the rule), the share of the mesh's
// area that could be judged (within 3 voxels of the true surface, off the
// object's foot), and the seconds of the mesh pass (volume read-back,
// surface, texture) and of the whole scan.
//
// Named by the half of the set: "tuning/..." the objects the texture
// method was chosen on, "report/..." those that judge it. Needs an X display:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/release/bench/bench_texture
// QUOREL_KEEP_STREAMS=DIR reuses (or keeps) each object's frame stream in
// DIR, named as bench_surface_methods names them.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "object_streams.h"
#include "tools/surface_fit/texture_scan.h"
#include "tools/synth/object_set.h"

namespace quorel {

namespace {

constexpr int kFrames = 120;

void BM_Texture(benchmark::State& state, const synth::NamedObject& object) {
  const synth::SynthScan job = synth::scanOf(object, kFrames);
  const ObjectStream stream = objectStream(object.name);
  for (auto _ : state) {
    const TextureScan scan = scanTexture(job, stream.path, stream.kept);
    state.counters["right"] = scan.fit.right;
    state.counters["judged"] = scan.fit.judged;
    state.counters["mesh_s"] = scan.meshSeconds;
    state.counters["scan_s"] = scan.scanSeconds;
    // The misses by class, and each class's share of the judged area.
    const TextureMisses& m = scan.fit.misses;
    const TextureMisses& a = scan.fit.area;
    state.counters["miss_down"] = m.facingDown;
    state.counters["miss_off"] = m.offSurface;
    state.counters["miss_border"] = m.nearBorder;
    state.counters["miss_else"] = m.elsewhere;
    state.counters["area_down"] = a.facingDown;
    state.counters["area_off"] = a.offSurface;
    state.counters["area_border"] = a.nearBorder;
  }
  if (!stream.kept) std::filesystem::remove(stream.path);
}

const bool kRegistered = [] {
  for (const synth::NamedObject& object : synth::objectSet()) {
    if (!hasTwoPaints(object.shape.paint)) continue;
    const std::string half = object.half == synth::ObjectHalf::Tuning ? "tuning/" : "report/";
    benchmark::RegisterBenchmark(("BM_Texture/" + half + std::string(object.name)).c_str(), BM_Texture, object)
        ->Iterations(1)
        ->Unit(benchmark::kSecond);
  }
  return true;
}();

}  // namespace

}  // namespace quorel
