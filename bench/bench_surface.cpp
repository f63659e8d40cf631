// Surface extraction per volume: marching cubes on 256^3 volumes (a sphere
// and a noisy blob) and the Mesher on a spherical shell and on a uniformly
// bright volume of 256^3, each
// streamed slice by slice through the step as the program does. Where VTK
// is installed, its flying edges contour the same sphere side by side (the
// volume already in its image; no normals, gradients or scalars).

#include <benchmark/benchmark.h>

#include <sstream>
#include <vector>

#include "quorel/diag.h"
#include "scan/surface/marching_cubes.h"
#include "scan/surface/mesher.h"
#include "tools/surface_volumes/surface_volumes.h"

#if defined(QUOREL_WITH_VTK)
#include <vtkFlyingEdges3D.h>
#include <vtkImageData.h>
#include <vtkPolyData.h>
#include <vtkSMP.h>
#include <vtkSmartPointer.h>

#include <cstring>
#endif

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
// `prepare` may set the step up before its header.
template <class Step>
void runStream(benchmark::State& state, const pnt& header, const std::vector<pnt>& slices,
               void (*prepare)(Step&, const benchmark::State&) = nullptr) {
  std::ostringstream quiet;
  DiagRedirect redirect(quiet);
  int64_t triangles = 0;
  for (auto _ : state) {
    Step step;
    if (prepare) prepare(step, state);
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

const std::vector<pnt>& sphereSlices() {
  static const std::vector<pnt> slices =
      slicesOf(distanceVolume(sphereDistance(kMiddle, kMiddle, kMiddle, 100.0f), 100.0f));
  return slices;
}

// Argument: the step's threads (0: one per core).
void MarchingCubesSphere256(benchmark::State& state) {
  runStream<CpuXCreate>(state, headerFor(true), sphereSlices(),
                        [](CpuXCreate& step, const benchmark::State& s) { step.threads = static_cast<int>(s.range(0)); });
}

#if defined(QUOREL_WITH_VTK)
void VtkFlyingEdgesSphere256(benchmark::State& state) {
  auto image = vtkSmartPointer<vtkImageData>::New();
  image->SetDimensions(kSide, kSide, kSide);
  image->AllocateScalars(VTK_UNSIGNED_SHORT, 1);
  auto* samples = static_cast<uint16_t*>(image->GetScalarPointer());
  const std::size_t perSlice = std::size_t{kSide} * kSide;
  for (std::size_t z = 0; z < sphereSlices().size(); ++z) {
    std::memcpy(samples + z * perSlice, sphereSlices()[z].child("data").rCa().as<uint16_t>(), perSlice * 2);
  }
  vtkIdType triangles = 0;
  for (auto _ : state) {
    auto edges = vtkSmartPointer<vtkFlyingEdges3D>::New();
    edges->SetInputData(image);
    edges->SetValue(0, 32768.5);  // the step's level: samples at or below 32768 are inside
    edges->ComputeNormalsOff();
    edges->ComputeGradientsOff();
    edges->ComputeScalarsOff();
    edges->Update();
    triangles = edges->GetOutput()->GetNumberOfPolys();
  }
  state.counters["triangles"] = static_cast<double>(triangles);
  state.SetLabel(VTK_SMP_BACKEND);
}
BENCHMARK(VtkFlyingEdgesSphere256)->Unit(benchmark::kMillisecond);
#endif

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

BENCHMARK(MarchingCubesSphere256)->ArgName("threads")->Arg(0)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(MarchingCubesNoisyBlob256)->Unit(benchmark::kMillisecond);
BENCHMARK(MesherShell256)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(MesherUniform256)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace quorel
