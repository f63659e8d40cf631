// The window while a saved frame stream is read, as a user watches it:
//   BM_StreamingWindow  one idle step of the stream per iteration (four
//                       frames read, detected and binned, then the window
//                       drawn): items/s is the window's frames per second,
//                       camera_fps the stream's frames per second
//   BM_StreamFrame/0    one frame of the window mid-stream without the
//                       status line, the start screen and the coverage ring
//   BM_StreamFrame/1    the same frame with them, as the window draws it
//   BM_StreamOverlays   the status line and the ring alone
// The ratio of the two BM_StreamFrame times is what the overlays cost.
// A 120-frame synthetic scan (sample_scan.h) is rendered first. Needs an X display:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/release/bench/bench_window

#include <benchmark/benchmark.h>

#include <GL/freeglut.h>
#include <GL/gl.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "app/app_settings.h"
#include "app/builtin_config.h"
#include "app/scene/display_frame.h"
#include "app/window/app_window.h"
#include "quorel/handles.h"
#include "quorel/settings.h"
#include "scan/pipeline/image_storage.h"
#include "sample_scan.h"

namespace quorel {

namespace {

constexpr int kFrames = 120;
constexpr int kFramesPerPump = 4;
// Steps of the stream measured: fewer than its pumps, so that every one
// reads frames (the stream's end would start the volume build).
constexpr int kPumpsTimed = kFrames / kFramesPerPump - 4;

const std::string& scanFile() {
  static const std::string path = writeSampleScan("quorel-bench-window.ns", kFrames);
  return path;
}

// The window set up over the built-in configuration with the scan as
// "-in", at its full size, with the stream started (its first pump done).
class StreamingWindow {
 public:
  StreamingWindow() {
    set_handles(&table_);
    getRoot() = builtinConfig();
    appSettings().inputPath = scanFile();
    window_ = std::make_unique<AppWindow>(out_);
    window_->setUp();
    for (int i = 0; i < 500 && window_->width() != kWindowWidth; ++i) {
      glutMainLoopEvent();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    window_->display();
    window_->display();
    window_->handleQueuedEvent();  // EVENT_READ: the stream starts
    window_->handleQueuedEvent();  // its first pump
  }
  ~StreamingWindow() {
    window_.reset();
    set_handles(nullptr);
  }
  StreamingWindow(const StreamingWindow&) = delete;
  StreamingWindow& operator=(const StreamingWindow&) = delete;

  AppWindow& window() { return *window_; }
  bool streaming() const { return window_->session()->storage().intake().readingFile(); }

 private:
  HandleTable table_;
  std::ostringstream out_;
  std::unique_ptr<AppWindow> window_;
};

bool haveDisplay(benchmark::State& state) {
  const char* display = std::getenv("DISPLAY");
  if (display != nullptr && *display != '\0') return true;
  state.SkipWithError("no X display: run under xvfb-run");
  return false;
}

void BM_StreamingWindow(benchmark::State& state) {
  if (!haveDisplay(state)) return;
  StreamingWindow streaming;
  for (auto _ : state) {
    if (!streaming.streaming()) {
      state.SkipWithError("the stream ended before the timing did");
      break;
    }
    streaming.window().handleQueuedEvent();  // EVENT_CONT: four frames and a drawn window
    glFinish();
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["camera_fps"] =
      benchmark::Counter(static_cast<double>(state.iterations() * kFramesPerPump), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StreamingWindow)->Unit(benchmark::kMillisecond)->Iterations(kPumpsTimed)->UseRealTime();

void BM_StreamFrame(benchmark::State& state) {
  if (!haveDisplay(state)) return;
  StreamingWindow streaming;
  AppWindow& window = streaming.window();
  const bool withOverlays = state.range(0) != 0;
  for (auto _ : state) {
    if (withOverlays) {
      window.renderFrame();
    } else {
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      window.drawScene();
      resetStateAfterScene();
      window.drawUI();
    }
    glFinish();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StreamFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StreamOverlays(benchmark::State& state) {
  if (!haveDisplay(state)) return;
  StreamingWindow streaming;
  AppWindow& window = streaming.window();
  for (auto _ : state) {
    window.drawViewGuides();
    window.drawStatusLine();
    glFinish();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StreamOverlays)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

}  // namespace quorel
