// What the live preview costs the scan, as a user feels it:
//   BM_StreamWithPreview/camera:C/preview:P  one step of the window while a
//       stream runs (four frames read and detected, the preview's step, the
//       window drawn), from a saved stream (camera 0) or from the camera
//       (camera 1: the capture step reading a synthetic scan's video), with
//       the preview off (preview 0) or on (1); camera_fps is the stream's
//       frames per second. The preview keeps to its share of the time: the
//       fps with it on stay at least 90 % of those with it off.
//   BM_PreviewCarve/W  carving the preview with every frame of a turn, the
//       page mask taken at most W pixels wide (320 as the window does, 640
//       the whole frame): the time per frame (items/s: frames per second).
// A 120-frame synthetic scan of a sphere is rendered first. Needs an X
// display for the window:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/release/bench/bench_preview
//     --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
// (one line).

#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/builtin_config.h"
#include "app/status/preview_inset.h"
#include "detect/detection.h"
#include "quorel/handles.h"
#include "scan/preview/coarse_page_evidence.h"
#include "scan/preview/preview_feed.h"
#include "quorel/chain.h"
#include "sample_scan.h"
#include "streaming_window.h"
#include "tools/synth/frame_samples.h"

namespace quorel {

namespace {

constexpr int kFrames = 120;
constexpr int kFramesPerPump = 4;
// Steps measured: fewer than the stream's pumps, so that every one reads
// frames (the stream's end would start the volume build).
constexpr int kPumpsTimed = kFrames / kFramesPerPump - 4;

synth::SynthScan sampleJob() {
  synth::SynthScan job;
  job.scan.frames = kFrames;
  job.object.kind = synth::ObjectKind::Sphere;
  return job;
}

const std::string& scanFile() {
  static const std::string path = writeSampleScan("quorel-bench-preview.ns", kFrames);
  return path;
}

const std::string& scanVideo() {
  static const std::string path = [] {
    const std::filesystem::path dir = std::filesystem::temp_directory_path();
    const std::string video = (dir / "quorel-bench-preview.y4m").string();
    synth::writeVideo(sampleJob(), video, (dir / "quorel-bench-preview.truth.ns").string());
    return video;
  }();
  return path;
}

void BM_StreamWithPreview(benchmark::State& state) {
  if (!haveDisplay(state)) return;
  const bool camera = state.range(0) != 0, preview = state.range(1) != 0;
  if (camera) {
    ::setenv("QUOREL_CAPTURE_FORMAT", "", 1);
    ::setenv("QUOREL_CAPTURE_DEVICE", scanVideo().c_str(), 1);
  }
  pnt config = builtinConfig();
  config.child("capture").child("preview").child("value").rInt() = preview ? 1 : 0;
  StreamingWindow streaming(camera ? std::string() : scanFile(), config);
  for (auto _ : state) {
    if (!streaming.streaming()) {
      state.SkipWithError("the stream ended before the timing did");
      break;
    }
    streaming.window().handleQueuedEvent();  // EVENT_CONT: four frames, the preview's step, a drawn window
    glFinish();
  }
  const PreviewFeed* feed = streaming.window().preview();
  const PreviewHull* hull = feed != nullptr ? feed->hull() : nullptr;
  state.counters["camera_fps"] =
      benchmark::Counter(static_cast<double>(state.iterations() * kFramesPerPump), benchmark::Counter::kIsRate);
  state.counters["preview_frames"] = hull != nullptr ? hull->frames() : 0;
  ::unsetenv("QUOREL_CAPTURE_FORMAT");
  ::unsetenv("QUOREL_CAPTURE_DEVICE");
}
BENCHMARK(BM_StreamWithPreview)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"camera", "preview"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kPumpsTimed)
    ->UseRealTime();

// The registry the carving's frames live in (the window's goes with it).
HandleTable& carvingHandles() {
  static HandleTable table;
  return table;
}

// The frames of a turn with their true poses, as the intake stores them.
const std::vector<pnt>& turnFrames() {
  static const std::vector<pnt> frames = [] {
    synth::SynthScan job = sampleJob();
    job.scan.frames = 32;
    std::vector<pnt> made;
    for (int i = 0; i < job.scan.frames; ++i) {
      const synth::SynthFrame frame = synth::renderScanFrame(job, i);
      Detection detection;
      detection.pose = frame.truth.pose;
      pnt message = makeMessage(DataMessage);
      message.addArray("data", synth::frameSamples(frame.image, synth::SampleFormat::Yuyv));
      message.addNameSpace("detection", detectionMap(detection).rNs());
      made.push_back(message);
    }
    return made;
  }();
  return frames;
}

void BM_PreviewCarve(benchmark::State& state) {
  set_handles(&carvingHandles());
  const std::vector<pnt>& frames = turnFrames();
  for (auto _ : state) {
    PreviewFeed feed(std::make_unique<CoarsePageEvidence>(static_cast<int32_t>(state.range(0))));
    feed.streamStarted(StreamShape{640, 480, true}, CubePlacement{});
    for (std::size_t i = 0; i < frames.size(); ++i) feed.frameStored(frames[i], static_cast<int32_t>(i));
    feed.catchUp();
    benchmark::DoNotOptimize(feed.hull()->occupiedCount());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(frames.size()));
  set_handles(nullptr);
}
BENCHMARK(BM_PreviewCarve)->Arg(320)->Arg(640)->Unit(benchmark::kMillisecond)->UseRealTime();

// The faces the window draws of the hull after N frames (spread round the
// turn): the work of drawing it anew, before the lighting.
void BM_PreviewFaces(benchmark::State& state) {
  set_handles(&carvingHandles());
  const std::vector<pnt>& frames = turnFrames();
  PreviewFeed feed;
  feed.streamStarted(StreamShape{640, 480, true}, CubePlacement{});
  const auto count = static_cast<std::size_t>(state.range(0));
  for (std::size_t i = 0; i < count; ++i) feed.frameStored(frames[i * frames.size() / count], static_cast<int32_t>(i));
  feed.catchUp();
  int64_t quads = 0;
  for (auto _ : state) quads = hullFaces(*feed.hull()).quads();
  state.counters["quads"] = static_cast<double>(quads);
  set_handles(nullptr);
}
BENCHMARK(BM_PreviewFaces)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

}  // namespace quorel
