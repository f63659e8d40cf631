// The whole scan from a saved frame stream to a saved mesh, as the window
// runs it (tools/store_session): a 300-frame synthetic scan of a sphere on
// the page (rendered once, before the timing) through the file source and
// the detection, the angle bins, the volume build, the mesh making pass and
// the .3ds save. Counters give each stage's seconds:
//   detect_bins   reading the stream: detection of every frame and binning
//   edge_images   the CPU edge images of the binned frames (measured apart)
//   back_project  the volume build less its edge images
//   read_back     the 256 slices read back from the GPU (measured apart)
//   mesh_pass     read-back, Mesher and texture mapping (makeMesh0)
//   save          the .3ds and its JPEG
// Needs an X display; without a GPU (Mesa llvmpipe, LP_NUM_THREADS threads):
//   LP_NUM_THREADS=8 xvfb-run -a -s "-screen 0 1280x1024x24" build/release/bench/bench_scan

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <iostream>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "detect/pose_fit.h"
#include "mesh/io/model_saving.h"
#include "quorel/gpu_util.h"
#include "scan/store/store_messages.h"
#include "tools/store_session/store_session.h"
#include "tools/synth/frame_samples.h"
#include "tools/synth/scan_files.h"

namespace {

constexpr int kFrames = 300;
constexpr float kCubeSize = 6.5f;  // the configuration's default, board cells

double secondsOf(const std::function<void()>& step) {
  const auto start = std::chrono::steady_clock::now();
  step();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The sample scan, rendered once per run into the temporary folder.
const std::string& scanFile() {
  static const std::string path = [] {
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "quorel-bench-scan.ns";
    synth::SynthScan job;
    job.scan.frames = kFrames;
    job.object.kind = synth::ObjectKind::Sphere;
    synth::writeFrameStream(job, synth::SampleFormat::Yuyv, file.string());
    return file.string();
  }();
  return path;
}

void BM_WholeScan(benchmark::State& state) {
  const std::string stream = scanFile();
  const std::string out = (std::filesystem::temp_directory_path() / "quorel-bench-scan.3ds").string();
  std::ostream quiet(nullptr);
  for (auto _ : state) {
    StoreSession session(kCubeSize, quiet);
    ImageStorage& storage = session.storage();
    double detect = 0, build = 0, edges = 0, readBack = 0, mesh = 0, save = 0;
    detect = secondsOf([&] { session.readStream(stream, std::cerr); });
    if (session.takeEvent() != kEventBuild) state.SkipWithError("the stream did not end");
    build = secondsOf([&] { storage.buildVolume(); });
    if (session.takeEvent() != kEventMesh) state.SkipWithError("no volume was built");
    edges = secondsOf([&] {
      EdgeImageMaker maker;
      for (const pnt& frame : storage.frames) {
        const pnt& d = frame.child("detection");
        const PoseMatrix pose = PoseMatrix::forFrame(storage.dataX, storage.dataY, detectionPose(d));
        const LensInverse lens = LensInverse::fromDetection(d.child("centerX").rFloat(), d.child("centerY").rFloat(),
                                                            d.child("centerFact").rFloat(), storage.dataX);
        benchmark::DoNotOptimize(
            maker.make(frame.child("data").rCa(), storage.dataX, storage.dataY, storage.yuyv, pose, lens));
      }
    });
    readBack = secondsOf([&] {
      std::vector<float> slice(storage.volume->floatsPerSlot());
      for (int32_t j = 0; j < storage.volume->count(); ++j) storage.volume->read(slice, j);
      getGPU()->unsetTarget();
    });
    bool made = false;
    mesh = secondsOf([&] { made = storage.makeMesh0(); });
    if (!made) state.SkipWithError("no mesh was made");
    save = secondsOf([&] { saveModel(storage.result, out); });
    state.counters["frames_binned"] = storage.frameCount;
    state.counters["detect_bins"] = detect;
    state.counters["edge_images"] = edges;
    state.counters["back_project"] = build - edges;
    state.counters["read_back"] = readBack;
    state.counters["mesh_pass"] = mesh;
    state.counters["save"] = save;
    state.counters["total"] = detect + build + mesh + save;
  }
}
BENCHMARK(BM_WholeScan)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace
