#include "tools/store_session/store_session.h"

#include <GL/freeglut.h>

#include "app/builtin_config.h"
#include "quorel/glut_window.h"
#include "quorel/gpu_util.h"
#include "quorel/settings.h"
#include "scan/store/store_messages.h"

StoreSession::Process::Process(float cubeSize) {
  set_handles(&handles);
  getRoot() = builtinConfig();
  getRoot().child("image").child("cube_size").child("value").rFloat() = cubeSize;
}

StoreSession::Process::~Process() {
  getRoot() = pnt();
  set_handles(nullptr);
}

StoreSession::Gpu::Gpu() {
  initGPU(std::make_unique<GlutWindow>());
  glutHideWindow();
}

StoreSession::Gpu::~Gpu() { releaseGPU(); }

StoreSession::StoreSession(float cubeSize, std::ostream& trace)
    : process_(cubeSize), trace_(trace), storage_(std::make_unique<ImageStorage>(events_)) {}

StoreSession::~StoreSession() = default;

void StoreSession::readStream(const std::string& path, std::ostream& warnings) {
  storage_->startSource(path);
  while (storage_->pumpSource(false)) {
  }
  if (!storage_->sourceProblem.empty()) warnings << "warning: " << storage_->sourceProblem << "\n";
}

std::optional<int32_t> StoreSession::takeEvent() {
  if (events_.queued.empty()) return std::nullopt;
  const pnt event = events_.queued.front();
  events_.queued.pop_front();
  return eventTypeOf(event);
}
