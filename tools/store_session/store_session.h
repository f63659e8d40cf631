#pragma once
// The scan as the window runs it, without the window: a hidden GL window
// (GLUT), the handle registry and a ScanSession stepped to its end.
//
// One session at a time per process: it owns the process-wide GPU context
// and handle registry while it lives, and releases them on destruction.
// Needs an X display (Xvfb on a machine without one).

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "quorel/diag.h"
#include "quorel/handles.h"
#include "scan/pipeline/scan_session.h"

namespace quorel {

class StoreSession : private ScanListener {
 public:
  // The store's trace lines go to `trace`. Raises the window's "cannot open
  // the display" message, GL and compile errors.
  StoreSession(const ScanSettings& settings, std::ostream& trace);
  ~StoreSession() override;
  StoreSession(const StoreSession&) = delete;
  StoreSession& operator=(const StoreSession&) = delete;

  ImageStorage& storage() { return session_->storage(); }

  // The scan of the saved frame stream at `path`, stage after stage as the
  // window runs them, up to the end of stage `last`; `stageEnded` hears of
  // every stage that ends. When frames were stored although the file held
  // damage, `warnings` is told at the end of the read, a line each
  // (FrameIntake::readWarnings): "warning: <file>: <record>: <message> (3 of
  // 120 frames skipped)", "... (reading stopped there, after 120 frames)" or
  // that the file has no end record. Such a scan goes on with the frames it
  // stored. Raises "read error" when the file cannot be
  // opened, "No images Error: ..." (with the file and why) when no frame
  // was stored, and what a stage raises.
  void run(const std::string& path, ScanStage last, std::ostream& warnings,
           const std::function<void(ScanStage stage, bool done)>& stageEnded = {});
  // Runs `stage` anew on what the last run left, as the window's buttons
  // ask for it (ScanSession::ask: the mesh again after new settings, say),
  // and the stages after it, through the same steps; `stageEnded` hears as
  // in run. Raises what ask and the stages raise.
  void rerun(ScanStage stage, const std::function<void(ScanStage stage, bool done)>& stageEnded = {});

 private:
  void queueStage(ScanRequest) override {}  // the loop of run steps on
  void redraw() override {}
  void showFrameIndex(int32_t) override {}
  void stageEnded(ScanStage stage, bool done) override;

  struct Process {  // the process-wide state the session holds
    Process();
    ~Process();
    HandleTable handles;
  };
  Process process_;
  DiagRedirect trace_;
  struct Gpu {
    Gpu();
    ~Gpu();
  } gpu_;
  std::function<void(ScanStage, bool)> stageHook_;
  std::ostream* warnings_ = nullptr;
  std::unique_ptr<ScanSession> session_;
};

}  // namespace quorel
