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

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>

#include "quorel/error.h"
#include "tools/store_session/store_session.h"
#include "tools/surface_fit/texture_fit.h"
#include "tools/synth/object_set.h"
#include "tools/synth/scan_files.h"

namespace quorel {

namespace {

constexpr int kFrames = 120;

void BM_Texture(benchmark::State& state, const synth::NamedObject& object) {
  synth::SynthScan job;
  job.scan.frames = kFrames;
  job.object = object.shape;
  job.render.shadow = object.shadow;
  const char* keep = std::getenv("QUOREL_KEEP_STREAMS");
  const std::filesystem::path dir = keep ? std::filesystem::path(keep) : std::filesystem::temp_directory_path();
  const std::string stream = (dir / ("quorel-bench-" + std::string(object.name) + ".ns")).string();
  if (!keep || !std::filesystem::exists(stream)) synth::writeFrameStream(job, synth::SampleFormat::Yuyv, stream);
  for (auto _ : state) {
    std::ostream quiet(nullptr);
    StoreSession session(ScanSettings{}, quiet);
    double scan = 0, mesh = 0;
    bool made = false;
    auto clock = std::chrono::steady_clock::now();
    session.run(stream, ScanStage::Mesh, quiet, [&](ScanStage stage, bool done) {
      const auto now = std::chrono::steady_clock::now();
      const double seconds = std::chrono::duration<double>(now - clock).count();
      clock = now;
      scan += seconds;
      if (stage == ScanStage::Mesh) mesh += seconds, made = done;
    });
    if (!made) raiseError("texture bench: no mesh was made");
    const ImageStorage& storage = session.storage();
    const CubePlacement& cube = storage.volumeCube();
    const Imath::V3d corner(cube.offsetX - cube.sizeX / 2, cube.offsetY - cube.sizeY / 2, 0);
    const TextureFit fit = fitTextureToObject(storage.result().child("meshes").item(0), job.object, job.render, corner,
                                              cube.sizeX / kVolumeSide);
    state.counters["right"] = fit.right;
    state.counters["judged"] = fit.judged;
    state.counters["mesh_s"] = mesh;
    state.counters["scan_s"] = scan;
  }
  if (!keep) std::filesystem::remove(stream);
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
