#pragma once
// The window set up over the built-in configuration, at its full size,
// with a frame stream started (its first pump done), for the window's
// benchmarks: a saved stream given as "-in", or the camera (the capture
// step reading what QUOREL_CAPTURE_FORMAT and QUOREL_CAPTURE_DEVICE name)
// started as "Start Capture" starts it. Needs an X display.

#include <benchmark/benchmark.h>

#include <GL/freeglut.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "app/app_settings.h"
#include "app/builtin_config.h"
#include "app/events/event_codes.h"
#include "app/window/app_window.h"
#include "quorel/handles.h"
#include "quorel/settings.h"
#include "scan/pipeline/image_storage.h"

namespace quorel {

class StreamingWindow {
 public:
  // `scanFile` empty: the camera. `config` is the configuration (the
  // built-in one by default).
  explicit StreamingWindow(const std::string& scanFile, pnt config = {}) {
    set_handles(&table_);
    getRoot() = config.empty() ? builtinConfig() : config;
    appSettings().inputPath = scanFile;
    window_ = std::make_unique<AppWindow>(out_);
    window_->setUp();
    for (int i = 0; i < 500 && window_->width() != kWindowWidth; ++i) {
      glutMainLoopEvent();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    window_->display();
    window_->display();
    window_->handleQueuedEvent();  // EVENT_READ: the stream starts (nothing without an input)
    if (scanFile.empty()) {
      window_->queueEvent(EVENT_CAPTURE);
      window_->handleQueuedEvent();
    }
    window_->handleQueuedEvent();  // its first pump
  }
  ~StreamingWindow() {
    window_.reset();
    set_handles(nullptr);
  }
  StreamingWindow(const StreamingWindow&) = delete;
  StreamingWindow& operator=(const StreamingWindow&) = delete;

  AppWindow& window() { return *window_; }
  bool streaming() const {
    const FrameIntake& intake = window_->session()->storage().intake();
    return intake.readingFile() || intake.capturing();
  }

 private:
  HandleTable table_;
  std::ostringstream out_;
  std::unique_ptr<AppWindow> window_;
};

inline bool haveDisplay(benchmark::State& state) {
  const char* display = std::getenv("DISPLAY");
  if (display != nullptr && *display != '\0') return true;
  state.SkipWithError("no X display: run under xvfb-run");
  return false;
}

}  // namespace quorel
