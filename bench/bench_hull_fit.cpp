// The hull carved from every object of the synthetic set against the true
// object: 120 frames at their true poses, so the carving alone is judged.
// Per object and way of telling the page: the share of the solid voxels that
// lie outside the object (more than 2 volume voxels beyond its surface),
// split into the slab within 0.25 cells of the page and the space above it,
// and the share of the object's inside (2 voxels deep) that was carved.
// No display needed:
//   build/release/bench/bench_hull_fit --benchmark_filter=tuning

#include <benchmark/benchmark.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "detect/detection.h"
#include "quorel/chain.h"
#include "scan/carve/carved_hull.h"
#include "scan/volume/volume_builder.h"
#include "tools/synth/frame_samples.h"
#include "tools/synth/object_set.h"
#include "tools/synth/solid_parts.h"
#include "tools/synth/synth_object.h"

namespace quorel {

namespace {

constexpr int kFrames = 120;
constexpr double kSlab = 0.25;  // cells over the page

double signedToObject(const synth::ObjectShape& shape, const Imath::V3d& p) {
  double d = std::numeric_limits<double>::infinity();
  for (const synth::SolidPart& part : synth::partsOf(shape)) d = std::min(d, synth::signedDistance(part, p));
  return d;
}

void BM_HullFit(benchmark::State& state, const synth::NamedObject& object, PageEvidence evidence) {
  const synth::SynthScan job = synth::scanOf(object, kFrames);
  std::vector<StoredFrame> stored;
  std::vector<int32_t> indices;
  const StreamShape shape{job.scan.width, job.scan.height, true};
  for (int i = 0; i < kFrames; ++i) {
    const synth::SynthFrame rendered = synth::renderScanFrame(job, i);
    Detection detection;
    detection.pose = rendered.truth.pose;
    pnt frame = makeMessage(DataMessage);
    frame.addArray("data", synth::frameSamples(rendered.image, synth::SampleFormat::Yuyv));
    frame.addNameSpace("detection", detectionMap(detection).rNs());
    stored.push_back(StoredFrame{frame, rendered.truth.pose});
    indices.push_back(i);
  }
  const CubePlacement cube{};
  for (auto _ : state) {
    CarvedHull hull{cube, kHullSide, evidence, BoardSize{}};
    hull.carve(stored, carvingOrder(indices), shape);
    const double voxel = cube.sizeX / kVolumeSide;
    double slabExcess = 0, upperExcess = 0, solid = 0, inside = 0, missed = 0;
    const int32_t side = hull.side();
    for (int32_t k = 0; k < side; ++k)
      for (int32_t j = 0; j < side; ++j)
        for (int32_t i = 0; i < side; ++i) {
          const Imath::V3d p(cube.offsetX - cube.sizeX / 2 + (i + 0.5) / side * cube.sizeX,
                             cube.offsetY - cube.sizeY / 2 + (j + 0.5) / side * cube.sizeY,
                             (k + 0.5) / side * cube.sizeZ);
          const double d = signedToObject(object.shape, p) / voxel;
          const bool isSolid = hull.seenOverPage(i, j, k);
          if (isSolid) ++solid;
          if (isSolid && d > 2) (p.z < kSlab ? slabExcess : upperExcess) += 1;
          if (d < -2) {
            ++inside;
            if (!isSolid) ++missed;
          }
        }
    state.counters["excess_slab"] = slabExcess / std::max(solid, 1.0);
    state.counters["excess_above"] = upperExcess / std::max(solid, 1.0);
    state.counters["inside_carved"] = missed / std::max(inside, 1.0);
    state.counters["solid_vs_object"] = solid / std::max(inside, 1.0);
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
