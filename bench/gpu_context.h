#pragma once
// The handle registry and the GL context a benchmark run shares.

#include <cstdlib>
#include <memory>

#include "quorel/glut_window.h"
#include "quorel/gpu_util.h"
#include "quorel/handles.h"

namespace quorel {

// Made on the first call and kept for the whole run; null without an X
// display (run GL benchmarks under xvfb-run).
inline GpuContext* benchGpuContext() {
  static HandleTable table;
  static GpuContext* gpu = []() -> GpuContext* {
    set_handles(&table);
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') return nullptr;
    return initGPU(std::make_unique<GlutWindow>());
  }();
  return gpu;
}

// The same, its window resized to width x height pixels on the first call.
inline GpuContext* benchGpuContextOfSize(int width, int height) {
  static GpuContext* gpu = [&] {
    GpuContext* made = benchGpuContext();
    if (made != nullptr) dynamic_cast<GlutWindow*>(made->window())->resize(width, height);
    return made;
  }();
  return gpu;
}

}  // namespace quorel
