#pragma once
// The GL side of one tool command.

#include "quorel/gpu_util.h"
#include "quorel/handles.h"

namespace quorel {

// Publishes a handle registry for the command's duration; on the way out,
// also on an error, releases the GL context the command made (initGPU) and
// withdraws the registry.
class ToolGpu {
 public:
  ToolGpu() { set_handles(&handles_); }
  ~ToolGpu() {
    releaseGPU();
    set_handles(nullptr);
  }
  ToolGpu(const ToolGpu&) = delete;
  ToolGpu& operator=(const ToolGpu&) = delete;

 private:
  HandleTable handles_;
};

}  // namespace quorel
