// The render-to-texture accumulation the volume build repeats: one sweep is
// 256 passes, each drawing a full 256 x 256 float quad that adds a weighted
// source image into one slot of a 256-slot stack (ping-pong through the work
// texture). Needs an X display; without a GPU run it as
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/release/bench/bench_gpu
// (Mesa llvmpipe then uses its default thread count).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "bench/gpu_context.h"
#include "quorel/glut_window.h"
#include "quorel/gpu_program.h"
#include "quorel/gpu_util.h"
#include "quorel/handles.h"
#include "quorel/texture.h"
#include "quorel/texture_stack.h"
#include "tools/gpu_passes/accumulate_pass.h"

namespace quorel {

namespace {

constexpr int32_t kSide = 256;    // texels per slot side
constexpr int32_t kSlices = 256;  // slots in the volume stack

void BM_AccumulationSweep(benchmark::State& state) {
  if (benchGpuContext() == nullptr) {
    state.SkipWithError("needs an X display: run under xvfb-run");
    return;
  }
  Texture source(kTexF1x32, kSide, kSide);
  std::vector<float> image(static_cast<std::size_t>(kSide) * kSide);
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<float>(i % 251) / 251.0f;
  getGPU()->bindSource(1, &source);
  glTexSubImage2D(source.target, 0, 0, 0, kSide, kSide, source.format, GL_FLOAT, image.data());
  QUOREL_GL_CHECK();

  TextureStack volume(kSide, kSide, kSlices, kTexF1x32);
  gpuProgram program;
  compileAccumulateProgram(program);
  glClearColor(0, 0, 0, 0);
  for (int32_t j = 0; j < kSlices; ++j) volume.clearSwap(j);
  glFinish();

  for (auto _ : state) {
    for (int32_t j = 0; j < kSlices; ++j) accumulateInto(volume, j, source, 1.0f / 256.0f, program);
    glFinish();  // the sweep is done when the GL says so, not when it is queued
  }
  state.SetItemsProcessed(state.iterations() * kSlices);  // items = passes
  getGPU()->unsetTarget();
}
BENCHMARK(BM_AccumulationSweep)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace

}  // namespace quorel
