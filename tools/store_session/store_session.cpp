/*
 * Builds a headless scan session. The members are built in declaration order: first the handle
 * registry is published, then the hidden GL window and context are made, and the ScanSession comes
 * last. run and rerun step the session with whole pacing until it reports no more work. Stage ends
 * come back through this object as the session's listener.
 */
#include "tools/store_session/store_session.h"

#include <GL/freeglut.h>

#include "quorel/glut_window.h"
#include "quorel/gpu_util.h"

namespace quorel {

StoreSession::Process::Process() { set_handles(&handles); }

StoreSession::Process::~Process() { set_handles(nullptr); }

StoreSession::Gpu::Gpu() {
  initGPU(std::make_unique<GlutWindow>());
  // initGPU takes ownership of the window, and hiding it straight away keeps the command from
  // showing one.
  glutHideWindow();
}

StoreSession::Gpu::~Gpu() { releaseGPU(); }

StoreSession::StoreSession(const ScanSettings& settings, std::ostream& trace)
    : trace_(trace), session_(std::make_unique<ScanSession>(static_cast<ScanListener&>(*this), settings)) {}

// The ScanSession goes first, while the GPU context and handle registry are still in place.
StoreSession::~StoreSession() { session_.reset(); }

void StoreSession::stageEnded(ScanStage stage, bool done) {
  if (stage == ScanStage::Stream && done) {
    // Only a completed Stream stage flushes the intake's read warnings, one per line.
    for (const std::string& line : storage().intake().readWarnings()) *warnings_ << line << "\n";
  }
  if (stageHook_) stageHook_(stage, done);
}

void StoreSession::run(const std::string& path, ScanStage last, std::ostream& warnings,
                       const std::function<void(ScanStage stage, bool done)>& stageEnded) {
  stageHook_ = stageEnded;
  warnings_ = &warnings;
  session_->start(path, last);
  while (session_->step(BuildPacing::whole())) {
  }
}

// warnings_ keeps the stream that the last run gave.
void StoreSession::rerun(ScanStage stage, const std::function<void(ScanStage stage, bool done)>& stageEnded) {
  stageHook_ = stageEnded;
  session_->ask(stage);
  while (session_->step(BuildPacing::whole())) {
  }
}

}  // namespace quorel
