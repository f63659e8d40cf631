// Mesh operations on a 500k-triangle mesh: weld, decimation, .x write/read.

#include <benchmark/benchmark.h>

#include <cmath>
#include <iostream>
#include <sstream>
#include <vector>

#include "quorel/diag.h"
#include "mesh/decimate.h"
#include "mesh/io/text_writers.h"
#include "mesh/weld.h"
#include "mesh/io/x_reader.h"
#include "quorel/tree.h"

namespace quorel {

namespace {

// The grid has 501 x 501 = 251 001 vertices.
constexpr int kSide = 500;  // 500 x 500 cells, two triangles each: 500k triangles

// A gently curved height field; soup = every triangle with its own three vertices.
pnt makeSurface(bool soup) {
  // Vertices lie 0.01 apart in x and y, with a height of at most 0.05.
  std::vector<float> v;
  std::vector<int32_t> t;
  const auto height = [](int r, int c) { return 0.05f * std::sin(r * 0.05f) * std::cos(c * 0.07f); };
  for (int r = 0; r <= kSide; ++r) {
    for (int c = 0; c <= kSide; ++c) v.insert(v.end(), {c * 0.01f, r * 0.01f, height(r, c)});
  }
  for (int r = 0; r < kSide; ++r) {
    for (int c = 0; c < kSide; ++c) {
      // a is the cell's corner, b the one to its right, d the one on the next row, e the diagonal;
      // for r = 0, c = 0 that is 0, 1, 501, 502, split into triangles (a, b, e) and (a, e, d).
      const int32_t a = r * (kSide + 1) + c, b = a + 1, d = a + kSide + 1, e = d + 1;
      t.insert(t.end(), {a, b, e, a, e, d});
    }
  }
  // The soup gives each of the 1 500 000 corners its own vertex, so the weld must merge them back
  // to 251 001.
  if (soup) {
    std::vector<float> sv;
    sv.reserve(t.size() * 3);
    for (int32_t i : t) sv.insert(sv.end(), {v[3 * i], v[3 * i + 1], v[3 * i + 2]});
    v = std::move(sv);
    for (std::size_t i = 0; i < t.size(); ++i) t[i] = static_cast<int32_t>(i);
  }
  pnt mesh = pnt::make(tNameSpace);
  cArray va(tFloat, 3, static_cast<int32_t>(v.size() / 3), 1), ta(tInt, 3, static_cast<int32_t>(t.size() / 3), 1);
  std::copy(v.begin(), v.end(), va.as<float>());
  std::copy(t.begin(), t.end(), ta.as<int32_t>());
  mesh.addArray("vert", va);
  mesh.addArray("verti", ta);
  return mesh;
}

pnt copyOf(const pnt& mesh) {
  pnt c = pnt::make(tNameSpace);
  c.copyFrom(mesh);
  return c;
}

// The sink is declared first, so it is built before the redirect and outlives it; diagnostics go
// to the string while a Quiet lives.
struct Quiet {
  std::ostringstream sink;
  DiagRedirect redirect{sink};
};

void weld(benchmark::State& state, bool soup) {
  const pnt source = makeSurface(soup);
  const int64_t vertices = source.child("vert").rCa().ny;
  Quiet quiet;
  for (auto _ : state) {
    // The copy is left out of the timing because the weld changes the mesh in place.
    state.PauseTiming();
    pnt mesh = copyOf(source);
    state.ResumeTiming();
    remove_duplicated_vert(mesh.rNs());
    benchmark::DoNotOptimize(mesh.child("vert").rCa().ny);
  }
  // Iteration-invariant rate: the source's vertex count times iterations, per second (1 500 000
  // for the soup, 251 001 indexed).
  state.counters["vertices/s"] =
      benchmark::Counter(static_cast<double>(vertices), benchmark::Counter::kIsIterationInvariantRate);
}
void BM_WeldSoup(benchmark::State& state) { weld(state, true); }
void BM_WeldIndexed(benchmark::State& state) { weld(state, false); }

// One decimation of the working mesh per iteration, on a fresh copy.
template <typename Decimate>
void decimate(benchmark::State& state, Decimate&& run) {
  const pnt source = makeSurface(false);
  Quiet quiet;
  for (auto _ : state) {
    state.PauseTiming();
    pnt mesh = copyOf(source);
    state.ResumeTiming();
    // Building the working mesh and writing it back are timed with the decimation.
    sMesh working(mesh);
    benchmark::DoNotOptimize(run(working));
    working.writeBack(mesh);
  }
  // 2 * 500 * 500 = 500 000 triangles, the whole mesh each pass.
  state.counters["triangles/s"] =
      benchmark::Counter(2.0 * kSide * kSide, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_DecimateByWeight(benchmark::State& state) {
  decimate(state, [](sMesh& working) { return working.decimateByWeight(1e-4f); });
}
void BM_DecimateByAngle(benchmark::State& state) {
  decimate(state, [](sMesh& working) { return working.decimateByAngle(-0.5f); });
}

std::string xTextOf(const pnt& mesh) {
  std::ostringstream out;
  writeX(mesh, out);
  return out.str();
}

void BM_WriteX(benchmark::State& state) {
  const pnt mesh = makeSurface(false);
  std::size_t bytes = 0;
  // Every pass writes the same text, so the last size stands for each.
  for (auto _ : state) bytes = xTextOf(mesh).size();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void BM_ReadX(benchmark::State& state) {
  const std::string text = xTextOf(makeSurface(false));
  Quiet quiet;
  std::ostringstream errors;
  // Standard error goes to a string during the loop and is put back after it.
  std::streambuf* err = std::cerr.rdbuf(errors.rdbuf());
  for (auto _ : state) {
    XFileReader reader(std::make_unique<std::istringstream>(text));
    pnt root;
    benchmark::DoNotOptimize(reader.parse(root));
  }
  std::cerr.rdbuf(err);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

BENCHMARK(BM_WeldSoup)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WeldIndexed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecimateByWeight)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecimateByAngle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteX)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadX)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace quorel
