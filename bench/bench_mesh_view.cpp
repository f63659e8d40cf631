// Frames per second of the 3-D view: a textured sphere of 500 000 triangles
// drawn by the scene (lighting program, frustum, trackball transform) in a
// 1280 x 960 window, one glFinish per frame. Needs an X display; without a
// GPU run it as
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/release/bench/bench_mesh_view
// (Mesa llvmpipe then uses its default thread count; LP_NUM_THREADS=8 sets it).

#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "app/scene/display_frame.h"
#include "app/scene/scene.h"
#include "bench/gpu_context.h"
#include "quorel/gpu_util.h"
#include "quorel/handles.h"
#include "quorel/settings.h"
#include "tools/model_samples/sample_view.h"
#include "tools/model_samples/textured_sphere.h"

namespace quorel {

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 960;
constexpr int32_t kRings = 500;  // 2 x 500 x 500 = 500 000 triangles
constexpr int32_t kSegments = 500;

GpuContext* context() { return benchGpuContextOfSize(kWidth, kHeight); }

void BM_DrawMeshView(benchmark::State& state) {
  if (context() == nullptr) {
    state.SkipWithError("needs an X display: run under xvfb-run");
    return;
  }
  setViewScale(1.0f);
  const float origin[3] = {0, 0, 0};
  MeshView view;
  view.minTriangles = 0;
  view.showModel(texturedSphere(kRings, kSegments, 20.0f, origin, 1024));
  Scene scene(view);
  SceneSettings settings;
  settings.width = kWidth;
  settings.height = kHeight;
  settings.polygonMode = static_cast<int>(state.range(0));
  const FrameSteps steps{[&] { scene.drawScene(settings, {}); }, {}, [] { glFinish(); }};
  displayFrame(kWidth, kHeight, steps);  // builds the buffers
  for (auto _ : state) {
    settings.transform.rotation[1] = 0.01f * static_cast<float>(state.iterations() % 100);  // the view turns
    displayFrame(kWidth, kHeight, steps);
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DrawMeshView)->Arg(kSolid)->Arg(kWire)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

}  // namespace

}  // namespace quorel
