// Detection of frames smeared by motion with an object on the page, over
// smear lengths and directions: a sphere (radius 2 cells) or a box (3 x 2 x
// 2.5 cells) on the page as the frame categories show them
// (tools/synth/frame_categories.h), smeared by 6, 8 or 10 px at 0, 30, 60 or
// 90 degrees, 24 frames a case, one thread, the frames as a stream through one
// detector. Each case reports the share of frames found, the corner RMS
// against the truth, the worst azimuth error and the mean and 95th-percentile
// time per frame. The cases fall in two halves: "tuning" (smears at 30 and 90
// degrees), the ones a change of the search may be chosen on, and "report"
// (0 and 60 degrees), the ones it is judged on.
//
// With QUOREL_SMEAR_TRACE set, every frame not found is listed on stderr
// with its searches (corners found and grown, the least fit error) and the
// numeric failure that ended it, if any.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "bench/frame_times.h"
#include "detect/cpu_det.h"
#include "tools/detect_stream/truth_error.h"
#include "tools/synth/frame_categories.h"

namespace quorel {

namespace {

constexpr int kFrames = 24, kWidth = 640, kHeight = 480;

enum Object : int { kSphere = 0, kBox = 1 };

bool tuningHalf(int angle) { return angle == 30 || angle == 90; }

synth::SynthScan smearedScan(int object, int length, int angle) {
  const char* name = object == kSphere ? "sphere" : "box";
  synth::SynthScan job;
  for (const synth::FrameCategory& category : synth::frameCategories(kFrames))
    if (std::string(category.name) == name) job = category.job;
  job.render.motionBlur = length;
  job.render.motionAngle = angle;
  synth::validate(job);
  return job;
}

struct Rendered {
  synth::FrameTruth truth;
  pnt message;
};

const std::vector<Rendered>& framesOf(int object, int length, int angle) {
  static std::map<std::tuple<int, int, int>, std::vector<Rendered>> cache;
  std::vector<Rendered>& frames = cache[{object, length, angle}];
  if (!frames.empty()) return frames;
  const synth::SynthScan job = smearedScan(object, length, angle);
  for (int i = 0; i < kFrames; ++i) {
    const synth::SynthFrame f = synth::renderScanFrame(job, i);
    frames.push_back({f.truth, synth::frameMessage(f, synth::SampleFormat::Luma)});
  }
  return frames;
}

void traceLost(const std::string& label, int index, const CpuDet& det) {
  std::fprintf(stderr, "%s frame %d lost%s%s:", label.c_str(), index, det.lastFailure().empty() ? "" : " by ",
               det.lastFailure().c_str());
  for (const SearchRecord& s : det.searches())
    std::fprintf(stderr, " [%s%s corners %d grown %d fit %.3g]", s.halfSize ? "half" : "full",
                 s.sharpened ? " sharpened" : "", s.corners, s.grown, s.fitError ? *s.fitError : -1.0f);
  std::fprintf(stderr, "\n");
}

void BM_Smear(benchmark::State& state) {
  const int object = static_cast<int>(state.range(0)), length = static_cast<int>(state.range(1)),
            angle = static_cast<int>(state.range(2));
  const std::string label = std::string(tuningHalf(angle) ? "tuning " : "report ") +
                            (object == kSphere ? "sphere" : "box") + " smear " + std::to_string(length) + " px at " +
                            std::to_string(angle) + " deg";
  const std::vector<Rendered>& frames = framesOf(object, length, angle);
  const bool trace = std::getenv("QUOREL_SMEAR_TRACE") != nullptr;
  CpuDet det;
  det.onEvent(synth::streamHeader(smearedScan(object, length, angle), synth::SampleFormat::Luma));
  int found = 0, corners = 0, runs = 0;
  double squared = 0, worstAzimuth = 0;
  std::vector<double> milliseconds;
  std::size_t next = 0;
  for (auto _ : state) {
    const Rendered& f = frames[next];
    det.onEvent(f.message);
    state.PauseTiming();
    milliseconds.push_back(det.times().total);
    pnt detection;
    if (f.message.find("detection", detection)) {
      ++found;
      if (const std::optional<TruthError> e = truthError(detectionFromMap(detection), f.truth, kWidth, kHeight)) {
        squared += e->rmsPixels * e->rmsPixels * e->corners;
        corners += e->corners;
        worstAzimuth = std::max(worstAzimuth, e->azimuthDegrees);
      }
    } else if (trace && runs == 0) {
      traceLost(label, static_cast<int>(next), det);
    }
    next = (next + 1) % frames.size();
    if (next == 0) ++runs;
    state.ResumeTiming();
  }
  state.counters["rate"] = static_cast<double>(found) / static_cast<double>(milliseconds.size());
  reportTimes(state, milliseconds);
  state.counters["rms_px"] = corners == 0 ? NAN : std::sqrt(squared / corners);
  state.counters["azimuth_deg"] = worstAzimuth;
  state.SetLabel(label);
}

void smearCases(benchmark::internal::Benchmark* b) {
  b->ArgNames({"object", "length", "angle"});
  for (const int object : {kSphere, kBox})
    for (const int length : {6, 8, 10})
      for (const int angle : {0, 30, 60, 90}) b->Args({object, length, angle});
}
BENCHMARK(BM_Smear)->Apply(smearCases)->Iterations(kFrames)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace quorel
