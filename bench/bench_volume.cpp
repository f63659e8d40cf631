// The volume build's two costs per frame: the GPU back-projection of one
// frame into the 256 x 256 x 256 volume (256 slice passes), and the CPU edge
// image of a 640 x 480 frame (two Canny passes, grid erasure, row filter).
// The frame is a rendered synthetic view of the page with a sphere, at its
// true pose. The back-projection needs an X display; without a GPU run
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/release/bench/bench_volume
// and compare with LP_NUM_THREADS=2 (Mesa llvmpipe's thread count).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "bench/gpu_context.h"
#include "geometry/lens_model.h"
#include "quorel/glut_window.h"
#include "quorel/gpu_util.h"
#include "quorel/handles.h"
#include "quorel/texture.h"
#include "quorel/texture_stack.h"
#include "scan/volume/back_projection.h"
#include "scan/frames/cube_geometry.h"
#include "scan/volume/edge_image.h"
#include "tools/synth/frame_samples.h"
#include "tools/synth/synth_scan.h"

namespace quorel {

namespace {

constexpr int32_t kSide = 256;  // volume texels per side and slices

struct Frame {
  cArray samples;
  CameraPose pose;
  LensModel lens;
};

const Frame& syntheticFrame() {
  static const Frame frame = [] {
    synth::SynthScan job;
    job.scan.frames = 8;
    job.object.kind = synth::ObjectKind::Sphere;
    job.render.supersample = 1;
    const synth::SynthFrame rendered = synth::renderScanFrame(job, 1);
    const CameraPose& t = rendered.truth.pose;
    // The pose enters the matrices in floats, as a map stores it.
    return Frame{synth::frameSamples(rendered.image, synth::SampleFormat::Luma), t,
                 LensModel::ofPose(t, job.scan.width)};
  }();
  return frame;
}

void BM_EdgeImage640x480(benchmark::State& state) {
  const Frame& frame = syntheticFrame();
  const PoseMatrix pose = PoseMatrix::forFrame(640, 480, frame.pose);
  EdgeImageMaker maker;
  for (auto _ : state) benchmark::DoNotOptimize(maker.make(frame.samples, 640, 480, false, pose, frame.lens).dataPtr());
}
BENCHMARK(BM_EdgeImage640x480)->Unit(benchmark::kMillisecond);

void BM_BackProjectFrame(benchmark::State& state) {
  if (benchGpuContext() == nullptr) {
    state.SkipWithError("needs an X display: run under xvfb-run");
    return;
  }
  const Frame& frame = syntheticFrame();
  const PoseMatrix pose = PoseMatrix::forFrame(640, 480, frame.pose);
  EdgeImageMaker maker;
  const cImage<float>& edges = maker.make(frame.samples, 640, 480, false, pose, frame.lens);
  Texture edgeTexture(kTexF1x32, 640, 480);
  getGPU()->bindSource(0, &edgeTexture);
  glTexSubImage2D(edgeTexture.target, 0, 0, 0, 640, 480, edgeTexture.format, GL_FLOAT, edges.dataPtr());
  QUOREL_GL_CHECK();
  TextureStack volume(kSide, kSide, kSide, kTexF1x32);
  clearSlotsToZero(volume, 0, kSide);
  BackProjection pass(static_cast<int>(state.range(0)));
  const PoseMatrix m = cubeFrameMatrix(640, 480, frame.pose, CubePlacement{});
  const BackProjectionFrame projected{m.product(), m.viewport(), frame.lens, 0.125f};
  glFinish();
  for (auto _ : state) {
    pass.run(volume, edgeTexture, projected);
    glFinish();  // done when the GL says so, not when it is queued
  }
  // Items: voxel updates.
  state.SetItemsProcessed(state.iterations() * int64_t{kSide} * kSide * kSide);
}
// Slices per pass: 0 = as many as the driver draws at once (the build's
// choice), 1 = a pass per slice.
BENCHMARK(BM_BackProjectFrame)
    ->ArgName("slicesPerPass")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3.0);

}  // namespace

}  // namespace quorel
