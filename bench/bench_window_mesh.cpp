// Frames per second of the whole window once a mesh is shown: a textured
// sphere of 500 000 triangles over a scan of 8 frames, drawn with the
// panels and the buffer swap, one glFinish per frame, 1280 x 960.
//   /0: the mesh drawn over the camera frame at the configured scale (the
//       view of a mesh before it was fitted)
//   /1: after Home: the mesh alone, fitted to two thirds of the height
// Needs an X display; without a GPU run it as
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/release/bench/bench_window_mesh

#include <GL/freeglut.h>
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <thread>

#include "app/app_settings.h"
#include "app/builtin_config.h"
#include "app/window/app_window.h"
#include "mesh/view/mesh_view.h"
#include "quorel/handles.h"
#include "quorel/settings.h"
#include "tools/model_samples/textured_sphere.h"
#include "tools/synth/scan_files.h"

namespace quorel {

namespace {

constexpr int32_t kRings = 500;  // 2 x 500 x 500 = 500 000 triangles
constexpr int32_t kSegments = 500;

// An 8-frame synthetic scan, rendered once per run into the temporary folder.
const std::string& scanFile() {
  static const std::string path = [] {
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "quorel-bench-window-mesh.ns";
    synth::SynthScan job;
    job.scan.frames = 8;
    job.object.kind = synth::ObjectKind::Sphere;
    synth::writeFrameStream(job, synth::SampleFormat::Yuyv, file.string());
    return file.string();
  }();
  return path;
}

void BM_WindowWithMesh(benchmark::State& state) {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') {
    state.SkipWithError("needs an X display: run under xvfb-run");
    return;
  }
  HandleTable table;
  set_handles(&table);
  getRoot() = builtinConfig();
  appSettings().inputPath = scanFile();
  std::ostream quiet(nullptr);
  {
    AppWindow window(quiet);
    window.setUp();
    while (window.width() != kWindowWidth || window.height() != kWindowHeight) {
      glutMainLoopEvent();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    window.display();
    while (window.handleQueuedEvent()) {
    }  // the stream, its volume and mesh pass
    const float origin[3] = {3.25f, 3.25f, 3.25f};
    window.meshView()->showModel(texturedSphere(kRings, kSegments, 3.0f, origin, 1024));
    if (state.range(0) == 1) window.resetView();  // Home: the mesh alone, fitted
    window.display();  // builds the buffers
    state.counters["camera_view"] = window.view().cameraView ? 1 : 0;
    state.counters["zoom"] = window.view().zoom;
    for (auto _ : state) {
      window.display();
      glFinish();
    }
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  appSettings() = AppSettings{};
  set_handles(nullptr);
}
BENCHMARK(BM_WindowWithMesh)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

}  // namespace

}  // namespace quorel
