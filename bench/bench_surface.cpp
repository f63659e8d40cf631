// Surface extraction per volume: marching cubes on 256^3 volumes (a sphere
// and a noisy blob) and the Mesher on a spherical shell and on a uniformly
// bright volume of 256^3, each
// streamed slice by slice through the step as the program does.

#include <benchmark/benchmark.h>

#include <sstream>
#include <vector>

#include "quorel/diag.h"
#include "scan/surface/marching_cubes.h"
#include "scan/surface/mesher.h"
#include "tools/surface_volumes/surface_volumes.h"

namespace quorel {

namespace {
constexpr int32_t kSide = 256;
constexpr float kMiddle = 127.5f;

std::vector<pnt> slicesOf(const SampleFunction& sample) {
  std::vector<pnt> slices;
  for (int32_t z = 0; z < kSide; ++z) slices.push_back(makeSliceMessage({kSide, kSide, kSide}, z, sample));
  return slices;
}

pnt headerFor(bool cubes) {
  pnt h = makeMessage(InitMessage);
  h.addInt("dataX", kSide);
  h.addInt("dataY", kSide);
  if (cubes) {
    h.addInt("startImage", 0);
    h.addInt("thresh", 0);
  }
  return h;
}

// Runs one whole stream per iteration and reports the triangles made.
template <class Step>
void runStream(benchmark::State& state, const pnt& header, const std::vector<pnt>& slices) {
  std::ostringstream quiet;
  DiagRedirect redirect(quiet);
  int64_t triangles = 0;
  for (auto _ : state) {
    Step step;
    step.onEvent(header);
    for (const pnt& s : slices) step.onEvent(s);
    pnt end = makeMessage(EndMessage);
    step.onEvent(end);
    triangles = end.has("meshes") ? end.child("meshes").item(0).child("verti").rCa().ny : 0;
    quiet.str("");
  }
  state.counters["triangles"] = static_cast<double>(triangles);
  state.counters["voxels/s"] =
      benchmark::Counter(static_cast<double>(kSide) * kSide * kSide, benchmark::Counter::kIsIterationInvariantRate);
}

void MarchingCubesSphere256(benchmark::State& state) {
  static const std::vector<pnt> slices =
      slicesOf(distanceVolume(sphereDistance(kMiddle, kMiddle, kMiddle, 100.0f), 100.0f));
  runStream<CpuXCreate>(state, headerFor(true), slices);
}

void MarchingCubesNoisyBlob256(benchmark::State& state) {
  static const std::vector<pnt> slices = slicesOf(noisyBlobVolume(kMiddle, kMiddle, kMiddle, 90.0f, 100.0f, 300.0f));
  runStream<CpuXCreate>(state, headerFor(true), slices);
}

void MesherShell256(benchmark::State& state) {
  static const std::vector<pnt> slices =
      slicesOf(shellVolume(sphereDistance(kMiddle, kMiddle, kMiddle, 90.0f), 3000.0f, 3.0f));
  pnt header = headerFor(false);
  header.addInt("mesh_iters", static_cast<int32_t>(state.range(0)));
  runStream<Mesher>(state, header, slices);
}

// Every voxel bright: the worst case of the Mesher's neighbourhood filters.
void MesherUniform256(benchmark::State& state) {
  static const std::vector<pnt> slices = slicesOf([](int32_t, int32_t, int32_t) { return uint16_t{32768 + 3000}; });
  runStream<Mesher>(state, headerFor(false), slices);
}
}  // namespace

BENCHMARK(MarchingCubesSphere256)->Unit(benchmark::kMillisecond);
BENCHMARK(MarchingCubesNoisyBlob256)->Unit(benchmark::kMillisecond);
BENCHMARK(MesherShell256)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(MesherUniform256)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace quorel
