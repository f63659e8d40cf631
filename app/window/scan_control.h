#pragma once
// The window's scan control: the scan session (frame store, volume build,
// mesh making) driven by the window's events, the streams and the camera
// it starts and stops, the frame slider, the cancel of a build or a mesh
// pass, the scripted scan of QUOREL_FINISH_SCAN and the status line of
// every stage. The session tells it of its stages through
// WindowScanListener (scan_listener.h), which turns them into the window's
// events.
//
// Used on the window's one thread; the session exists from open() to
// close() and needs the GL context all that time.

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "app/scan_settings_reader.h"
#include "app/window/scan_listener.h"
#include "quorel/tree.h"
#include "scan/pipeline/scan_session.h"

namespace quorel {

class StatusModel;
class UiContext;
class WindowView;

// The name of the EVENT_BUTTON of the Cancel button of a volume build or a
// mesh pass.
inline constexpr const char* kCancelBuildButton = "cancelBuild";

// What the scan control asks of the window it runs in.
class ScanWindow {
 public:
  virtual ~ScanWindow() = default;
  // Appends `node`, or a node of `code`, to the event queue.
  virtual void queueEvent(const pnt& node) = 0;
  virtual void queueEvent(int32_t code) = 0;
  // Handles `node` at once.
  virtual void dispatchEvent(const pnt& node) = 0;
  // Asks the window system for a new frame.
  virtual void redisplay() = 0;
  // Draws a frame now; raises what the frame raised.
  virtual void display() = 0;
  // A step of the live preview.
  virtual void stepPreview() = 0;
  // Ends the main loop after the current event.
  virtual void quit() = 0;
  // Saves the next complete frame to `path` (none when empty), then quits.
  virtual void screenshotThenQuit(const std::string& path) = 0;
};

class ScanControl {
 public:
  // Reads QUOREL_FINISH_SCAN. `window`, `view` (cameraView, the centre, the
  // shown mesh), `status` and `out` (a line per stage, the cancels) must
  // outlive the control.
  ScanControl(ScanWindow& window, WindowView& view, StatusModel& status, std::ostream& out);
  ~ScanControl();
  ScanControl(const ScanControl&) = delete;
  ScanControl& operator=(const ScanControl&) = delete;

  // With the GL context: the session with the configuration's scan
  // settings, building in steps so the window answers during a build.
  void open();
  // Before the GL context goes.
  void close();
  // The session, null outside open() .. close().
  ScanSession* session() const { return session_.get(); }

  // --- the scripted scan (QUOREL_FINISH_SCAN) ---
  // A scripted run has nobody to ask.
  bool scripted() const { return !finishScanPath_.empty(); }
  // Raises "QUOREL_FINISH_SCAN: " and the save's message when the target
  // cannot be written (before the window opens: it would fail only after
  // the whole scan).
  void checkFinishTarget() const;
  // The screenshot a scripted run takes of the first frame with its mesh.
  void holdScreenshot(std::string path) { finishScreenshot_ = std::move(path); }
  // After the main loop: raises "QUOREL_FINISH_SCAN: " and why the scan
  // did not end in a mesh, when it did not.
  void raiseFinishFailure() const;

  // --- the window's events ---
  // EVENT_READ, EVENT_CONT, EVENT_BP, EVENT_MM, EVENT_CAPTURE and the
  // steps EVENT_BP_STEP, EVENT_MM_STEP. A failure ends a scripted scan and
  // is raised again.
  void onScanEvent(const pnt& node);
  // A stage of the scan has ended (WindowScanListener): the view follows,
  // the status line and the terminal say how it went.
  void onScanStageEnded(ScanStage stage, bool done);
  // The scan's settings from the configuration, read anew (at set-up and
  // when a widget changes a value).
  void readScanSettings();
  // The frame slider moved to `value`: the store shows that frame (kept
  // within the stored frames) and the camera view shows again.
  void onFrameSlider(float value);
  // A frame index of the frame slider within the stored frames (any value
  // while none is stored).
  float limitFrameIndex(float value) const;
  // "dsave": the frame stream to "data.ns" in the working directory.
  // Raises when no frame is stored or the save fails.
  void saveRawStream();

  // --- stopping ---
  // "Stop" and Esc: ends a volume build or a mesh pass; else the running
  // source stops after its next frames. With nothing running it does
  // nothing: a stop left waiting would cut the next stream before its
  // header.
  void stop();
  bool stopRequested() const { return stop_; }
  // A capture or a file being read brings frames.
  bool sourceRunning() const;
  // Ends the volume build under way, keeping the volume and the mesh as
  // they were; a scripted scan ends with status 1. False when no build was
  // running.
  bool cancelVolumeBuild();
  // The same for the mesh pass under way: the mesh stays as it was.
  bool cancelMeshPass();
  // Ends whichever of the two runs; false when neither did.
  bool cancelScanJob() { return cancelVolumeBuild() || cancelMeshPass(); }
  // While a volume build or a mesh pass runs: its box with the progress
  // and Cancel, in a window of `width` x `height` pixels; Cancel queues
  // EVENT_BUTTON kCancelBuildButton.
  void drawBuildProgress(UiContext& ui, int32_t width, int32_t height);

 private:
  void runScanEvent(int32_t type);
  // EVENT_READ: "-in" names a model file (intern tree, .3ds, .x): it is
  // loaded and shown; anything else is read as a saved frame stream by the
  // frame store (raises "read error" when it cannot be opened). Queues
  // EVENT_CONT.
  void readInputFile();
  // EVENT_CONT: up to four frames of the running source; the next
  // EVENT_CONT is queued while it has more and Stop was not asked for; the
  // frame slider's maximum follows the frames stored; the window is drawn.
  void pumpFrameSource();
  // After the mesh making pass: a new mesh is shown (a failed pass keeps
  // the shown one). Raises the view's preparation errors.
  void showMadeMesh(bool made);
  // After the mesh making pass with QUOREL_FINISH_SCAN set: save the new
  // mesh there, then quit after the screenshot of the next frame.
  void finishScan(bool made);
  // With QUOREL_FINISH_SCAN set: the scan cannot end in a mesh; the window
  // quits and raiseFinishFailure() raises `reason`.
  void failScanFinish(const std::string& reason);
  // After a cancel of `job` (false: nothing ran): says so on `out` with
  // what was `kept`, ends a scripted scan, redraws. Answers `cancelled`.
  bool reportCancelled(bool cancelled, std::string_view job, std::string_view kept);
  // The status line after a pump of the frame source: the frames read (of
  // the file's) or taken by the camera, and how many have a pose.
  void showStreamStatus();
  // The status line after a camera start: its frames, or why it did not open.
  void showCaptureStatus();
  // The status line after a stage of the scan ended.
  void showStageStatus(ScanStage stage, bool done);
  // A line about the shown model with its size in millimetres after it
  // (model_size.h), when it has triangles.
  std::string shownModelText(std::string line) const;
  // Why no volume was built without frames: nothing was scanned yet, or
  // the last stream's count of frames and poses.
  std::string nothingBuiltText() const;

  ScanWindow& window_;
  WindowView& view_;
  StatusModel& status_;
  std::ostream& out_;
  WindowScanListener listener_;  // before the session, which tells it of its stages
  ScanSettingsReader settingsReader_;
  std::unique_ptr<ScanSession> session_;
  bool stop_ = false;       // the running source stops after its next frames
  std::string streamName_;  // the file the running stream is read from; "" the camera
  std::string finishScanPath_;    // QUOREL_FINISH_SCAN
  std::string finishFailure_;     // why the scan asked for did not end in a mesh
  std::string finishScreenshot_;  // QUOREL_SCREENSHOT, held back until the mesh is shown
};

}  // namespace quorel
