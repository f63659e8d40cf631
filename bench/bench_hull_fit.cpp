// The hull carved from every object of the synthetic set against the true
// object: 120 frames at their true poses, so the carving alone is judged.
// Per object and way of telling the page: the share of the solid voxels that
// lie outside the object (more than 2 volume voxels beyond its surface),
// split into the slab within 0.25 cells of the page and the space above it,
// and the share of the object's inside (2 voxels deep) that was carved.
// Against the true visual hull (tools/synth/visual_hull.h: what no frame's
// ray onto the printed page proves empty, from the scene's truth): the
// solid voxels that it proves empty, as a share of its own volume, in the
// slab and above (excess_true_*), and its volume over the object's
// (true_vs_object).
// The frames are rendered once per object (QUOREL_HULL_FIT_FRAMES keeps
// them between runs, see samplesOf). No display needed:
//   build/release/bench/bench_hull_fit --benchmark_filter=tuning

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "detect/detection.h"
#include "quorel/chain.h"
#include "scan/carve/carved_hull.h"
#include "scan/volume/volume_builder.h"
#include "tools/synth/frame_samples.h"
#include "tools/synth/object_set.h"
#include "tools/synth/scan_path.h"
#include "tools/synth/solid_parts.h"
#include "tools/synth/synth_object.h"
#include "tools/synth/visual_hull.h"

namespace quorel {

namespace {

constexpr int kFrames = 120;
constexpr double kSlab = 0.25;  // cells over the page
// Paper round the squares that a carving by the page's pattern counts as
// printed page: the true hull is the best it could reach.
constexpr double kPageMargin = 0.5;

// The true visual hull of each object, made once for both ways of telling
// the page.
const synth::TrueVisualHull& trueHullOf(const synth::NamedObject& object, const CubePlacement& cube) {
  static std::map<std::string, synth::TrueVisualHull> made;
  auto found = made.find(std::string(object.name));
  if (found != made.end()) return found->second;
  const Imath::V3d lo(cube.offsetX - cube.sizeX / 2, cube.offsetY - cube.sizeY / 2, 0);
  const synth::VoxelBox box{lo, lo + Imath::V3d(cube.sizeX, cube.sizeY, cube.sizeZ), kHullSide};
  return made.emplace(std::string(object.name), synth::trueVisualHull(synth::scanOf(object, kFrames), box, kPageMargin))
      .first->second;
}

// The object's frames as YUYV samples, rendered in parallel. With the
// environment's QUOREL_HULL_FIT_FRAMES naming a folder, they are kept there
// (one raw file per object) and read back by later runs; a file of any other
// size is rendered again.
std::vector<cArray> samplesOf(const synth::NamedObject& object) {
  const synth::SynthScan job = synth::scanOf(object, kFrames);
  const auto frameBytes = static_cast<std::size_t>(job.scan.width) * static_cast<std::size_t>(job.scan.height) * 2;
  std::vector<cArray> samples(kFrames);
  const char* folder = std::getenv("QUOREL_HULL_FIT_FRAMES");
  const std::filesystem::path file =
      folder != nullptr ? std::filesystem::path(folder) / (std::string(object.name) + ".yuyv") : std::filesystem::path();
  std::error_code error;
  if (!file.empty() && std::filesystem::file_size(file, error) == frameBytes * kFrames) {
    std::ifstream in(file, std::ios::binary);
    for (cArray& frame : samples) {
      frame.init(tUshort, job.scan.width, job.scan.height, 1);
      in.read(static_cast<char*>(frame.data()), static_cast<std::streamsize>(frameBytes));
    }
    if (in) return samples;
  }
  std::atomic<int> next{0};
  const auto render = [&] {
    for (int i = next++; i < kFrames; i = next++)
      samples[static_cast<std::size_t>(i)] =
          synth::frameSamples(synth::renderScanFrame(job, i).image, synth::SampleFormat::Yuyv);
  };
  {
    std::vector<std::jthread> helpers;
    for (unsigned t = 1; t < std::thread::hardware_concurrency(); ++t) helpers.emplace_back(render);
    render();
  }
  if (!file.empty()) {
    const std::filesystem::path part = file.string() + ".part";
    std::ofstream out(part, std::ios::binary);
    for (const cArray& frame : samples) out.write(static_cast<const char*>(frame.data()), static_cast<std::streamsize>(frameBytes));
    out.close();
    if (out) std::filesystem::rename(part, file, error);
  }
  return samples;
}

// The stored frames of each object at their true poses, made once for both
// ways of telling the page.
const std::vector<StoredFrame>& framesOf(const synth::NamedObject& object) {
  static std::map<std::string, std::vector<StoredFrame>> made;
  auto found = made.find(std::string(object.name));
  if (found != made.end()) return found->second;
  const synth::SynthScan job = synth::scanOf(object, kFrames);
  const std::vector<cArray> samples = samplesOf(object);
  std::vector<StoredFrame> stored;
  for (int i = 0; i < kFrames; ++i) {
    Detection detection;
    detection.pose = synth::framePose(job.scan, i).camera.detectionPose();
    pnt frame = makeMessage(DataMessage);
    frame.addArray("data", samples[static_cast<std::size_t>(i)]);
    frame.addNameSpace("detection", detectionMap(detection).rNs());
    stored.push_back(StoredFrame{frame, detection.pose});
  }
  return made.emplace(std::string(object.name), std::move(stored)).first->second;
}

void BM_HullFit(benchmark::State& state, const synth::NamedObject& object, PageEvidence evidence) {
  const synth::SynthScan job = synth::scanOf(object, kFrames);
  const std::vector<StoredFrame>& stored = framesOf(object);
  std::vector<int32_t> indices;
  for (int i = 0; i < kFrames; ++i) indices.push_back(i);
  const StreamShape shape{job.scan.width, job.scan.height, true};
  const CubePlacement cube{};
  const synth::TrueVisualHull& truth = trueHullOf(object, cube);
  for (auto _ : state) {
    CarvedHull hull{cube, kHullSide, evidence, BoardSize{}};
    hull.carve(stored, carvingOrder(indices), shape);
    const double voxel = cube.sizeX / kVolumeSide;
    double slabExcess = 0, upperExcess = 0, solid = 0, inside = 0, missed = 0;
    double trueHull = 0, slabBeyondTrue = 0, upperBeyondTrue = 0, objectVolume = 0;
    const int32_t side = hull.side();
    const std::vector<synth::SolidPart> parts = synth::partsOf(object.shape);
    for (int32_t k = 0; k < side; ++k)
      for (int32_t j = 0; j < side; ++j)
        for (int32_t i = 0; i < side; ++i) {
          const Imath::V3d p(cube.offsetX - cube.sizeX / 2 + (i + 0.5) / side * cube.sizeX,
                             cube.offsetY - cube.sizeY / 2 + (j + 0.5) / side * cube.sizeY,
                             (k + 0.5) / side * cube.sizeZ);
          const double d = synth::signedDistance(parts, p) / voxel;
          const bool isSolid = hull.seenOverPage(i, j, k);
          if (isSolid) ++solid;
          if (isSolid && d > 2) (p.z < kSlab ? slabExcess : upperExcess) += 1;
          if (d < 0) ++objectVolume;
          if (truth.inside(i, j, k, kOverPageShare)) ++trueHull;
          if (isSolid && truth.provenEmpty[truth.index(i, j, k)] != 0)
            (p.z < kSlab ? slabBeyondTrue : upperBeyondTrue) += 1;
          if (d < -2) {
            ++inside;
            if (!isSolid) ++missed;
          }
        }
    state.counters["excess_slab"] = slabExcess / std::max(solid, 1.0);
    state.counters["excess_above"] = upperExcess / std::max(solid, 1.0);
    state.counters["inside_carved"] = missed / std::max(inside, 1.0);
    state.counters["solid_vs_object"] = solid / std::max(inside, 1.0);
    state.counters["excess_true_slab"] = slabBeyondTrue / std::max(trueHull, 1.0);
    state.counters["excess_true_above"] = upperBeyondTrue / std::max(trueHull, 1.0);
    state.counters["true_vs_object"] = trueHull / std::max(objectVolume, 1.0);
  }
}

const bool kRegistered = [] {
  for (const synth::NamedObject& object : synth::objectSet()) {
    const std::string half = object.half == synth::ObjectHalf::Tuning ? "tuning/" : "report/";
    for (const auto& [name, evidence] : {std::pair{"grey", PageEvidence::Grey}, std::pair{"pattern", PageEvidence::Pattern}})
      benchmark::RegisterBenchmark((half + std::string(object.name) + "/" + name).c_str(),
                                   [&object, evidence](benchmark::State& s) { BM_HullFit(s, object, evidence); })
          ->Unit(benchmark::kSecond)
          ->Iterations(1);
  }
  return true;
}();

}  // namespace

}  // namespace quorel
