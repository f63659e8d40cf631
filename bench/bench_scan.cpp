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

#include "detect/detection.h"
#include "geometry/lens_model.h"
#include "quorel/gpu_util.h"
#include "mesh/io/model_saving.h"
#include "mesh/triangle_mesh_tree.h"
#include "tools/store_session/store_session.h"
#include "tools/synth/frame_samples.h"
#include "sample_scan.h"

namespace quorel {

namespace {

constexpr int kFrames = 300;

double secondsOf(const std::function<void()>& step) {
  const auto start = std::chrono::steady_clock::now();
  step();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The sample scan, rendered once per run into the temporary folder.
const std::string& scanFile() {
  static const std::string path = writeSampleScan("quorel-bench-scan.ns", kFrames);
  return path;
}

void BM_WholeScan(benchmark::State& state) {
  const std::string stream = scanFile();
  const std::string out = (std::filesystem::temp_directory_path() / "quorel-bench-scan.3ds").string();
  std::ostream quiet(nullptr);
  for (auto _ : state) {
    StoreSession session(ScanSettings{}, quiet);
    ImageStorage& storage = session.storage();
    double stages[3] = {0, 0, 0};  // stream, volume, mesh
    bool made = false;
    auto start = std::chrono::steady_clock::now();
    session.run(stream, ScanStage::Mesh, std::cerr, [&](ScanStage stage, bool done) {
      const auto now = std::chrono::steady_clock::now();
      stages[static_cast<int>(stage)] = std::chrono::duration<double>(now - start).count();
      start = now;
      if (stage == ScanStage::Mesh) made = done;
    });
    const double detect = stages[0], build = stages[1], mesh = stages[2];
    if (!made) state.SkipWithError("no mesh was made");
    const StreamShape& shape = storage.intake().shape();
    const double edges = secondsOf([&] {
      EdgeImageMaker maker;
      for (const StoredFrame& frame : storage.intake().frames()) {
        const PoseMatrix pose = PoseMatrix::forFrame(shape.width, shape.height, frame.pose);
        const LensModel lens = LensModel::ofPose(frame.pose, shape.width);
        benchmark::DoNotOptimize(maker.make(frame.samples(), shape.width, shape.height, shape.yuyv, pose, lens));
      }
    });
    TextureStack& volume = storage.volume().slices();
    const double readBack = secondsOf([&] {
      std::vector<float> slice(volume.floatsPerSlot());
      for (int32_t j = 0; j < volume.count(); ++j) volume.read(slice, j);
      getGPU()->unsetTarget();
    });
    const double save = secondsOf([&] { saveModel(meshRoot(storage.result()), out); });
    state.counters["frames_binned"] = storage.storedFrames();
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

}  // namespace quorel
