#pragma once
// The application object: the one window with its GL context, the widget
// context, the trackball of the 3-D view, the view state and the event flow.
// Every input becomes an event node (app/events/) that the GLUT callbacks
// dispatch at once; buttons, menu entries and job steps are queued and
// handled one per idle call after the first frame.
//
// setUp makes the scan (`session`, with the frame store), the mesh view
// (`meshView`) and the panels with the GL context; the scene draws the view
// state (one SceneSettings the handlers keep) and the mesh view
// (app/scene/), the panels draw the widgets (app/panels/), the scan events
// drive the scan (onScanEvent).

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/dialog/unsaved_question.h"
#include "app/events/event_loop.h"
#include "app/panels/panels.h"
#include "app/scan_settings_reader.h"
#include "app/scene/scene_settings.h"
#include "app/status/status_model.h"
#include "app/window/full_screen.h"
#include "app/window/preview_pane.h"
#include "app/window/trackball.h"
#include "app/window/window_dialogs.h"
#include "quorel/progress.h"
#include "quorel/tree.h"
#include "scan/pipeline/scan_session.h"

namespace quorel {

class FileDialog;
class MeshView;
class PreviewFeed;
class Scene;
class UiContext;

// The window's size after set-up, pixels, on a screen that has room for it
// (start_size.h).
inline constexpr int kWindowWidth = 1280;
inline constexpr int kWindowHeight = 960;

class AppWindow;

// The name of the EVENT_BUTTON of the Cancel button of a volume build or a
// mesh pass.
inline constexpr const char* kCancelBuildButton = "cancelBuild";

// What the scan asks of the window, turned into the window's events: a stage
// queued as its event ("EVENT_CONT", "EVENT_BP", "EVENT_BP_STEP", "EVENT_MM",
// "EVENT_MM_STEP"), a redraw handled at once ("EVENT_DISPLAY"), the frame
// slider moved to the frame just read, and the end of a stage.
class WindowScanListener : public ScanListener {
 public:
  explicit WindowScanListener(AppWindow& window) : window_(window) {}
  void queueStage(ScanRequest request) override;
  void redraw() override;
  // "image"/"image"/"value" of the configuration := index (when it exists).
  void showFrameIndex(int32_t index) override;
  void stageEnded(ScanStage stage, bool done) override;

 private:
  AppWindow& window_;
};

class AppWindow : public EventHandler, private PanelEvents {
 public:
  // Catch reports and the start-up failure line go to `out`. Sets the
  // trackball as the view opens. When the environment variable
  // QUOREL_SCREENSHOT names a file, the first frame with its widgets in
  // place is saved there as a PNG (a failed save is reported like any
  // event failure). When QUOREL_FINISH_SCAN names a model file (.obj, .x,
  // .3ds, .ns), the window ends after the first mesh making pass: a new
  // mesh is saved there and shown, the screenshot (if asked for) is taken
  // of the first frame that shows it, and the program quits (status 0).
  // When the scan stops short (an input that cannot be read, no frame
  // stored, no volume, no mesh), nothing is saved and run() raises
  // "QUOREL_FINISH_SCAN: " and the reason once the window has closed, so
  // the program ends with status 1; a target that cannot be saved
  // (checkSaveTarget) is raised so by run() before the window opens.
  explicit AppWindow(std::ostream& out);
  ~AppWindow() override;
  AppWindow(const AppWindow&) = delete;
  AppWindow& operator=(const AppWindow&) = delete;

  // Opens the window (1280 x 960, or the screen's size when that is
  // smaller; titled "quorel") with its GL context,
  // registers the GLUT callbacks and queues EVENT_READ. A failure writes
  // the "ERRPR" line to `out` and is raised again (the message of the
  // window system or of the GL context).
  void setUp();
  // setUp(), then the GLUT main loop: window events, then one idle call,
  // until quit(). Closing the window ends the process with status 0.
  void run();

  // --- the event flow (event_loop.h) ---
  void dispatchEvent(const pnt& node) override { events_.dispatchEvent(node); }
  void queueEvent(const pnt& node) override { events_.queueEvent(node); }
  void queueEvent(int32_t code);
  // The idle step: a queued node, then a step of the preview.
  void idleCallback();
  // The idle step without its sleep: handles the oldest queued node once
  // the first frame was drawn; answers whether it handled one.
  bool handleQueuedEvent() { return events_.handleOldest(); }

  // --- event handling ---
  void onEvent(const pnt& node) override;
  void onKeyboard(const pnt& node);
  void onSpecialKey(const pnt& node);
  void onMouseButton(int button, int state, int modifiers, int x, int y);
  void onMouseMotion(int x, int y);
  // Stores the window size and, when it has an area, gives it to the
  // widgets and the trackball.
  void onReshape(int32_t w, int32_t h);
  // Ends the main loop after the current event; the program then exits
  // with status 0.
  void quit();
  bool quitRequested() const { return quitRequested_; }

  // --- drawing ---
  // One frame: scene, widgets, buffer swap. A failure of the scene or the
  // widgets is raised after the frame was shown and counted as displayed.
  void display();
  // The frame without the swap (screenshots read it back).
  void renderFrame();
  // The 3-D scene below the widgets (app/scene/).
  void drawScene();
  // The widget pass (app/panels/): menu bar and panels of the
  // configuration, or the help.
  void drawUI();
  void drawMenuBar(const pnt& root);
  void drawPanel(const pnt& map, int depth);
  // Asks the window system for a new frame.
  void redisplay() override;
  // Over the scene, under the widgets: the start screen while nothing is
  // loaded, the live preview, and the coverage ring of the last stream from
  // its start on (through the build, beside the mesh) until the next
  // stream (status_display.cpp).
  void drawViewGuides();
  // The status line, on top of everything.
  void drawStatusLine();

  // --- the live preview (preview_pane.h) ---
  // A step of the preview (PreviewPane::step); redraws when it asks.
  void stepPreview();
  // The preview of the stream, null before one or while it is off.
  const PreviewFeed* preview() const { return previewPane_.feed(); }
  // The preview is drawn: on, carved with enough frames to carve a voxel,
  // the camera view shown and no help over it.
  bool previewShown() const { return previewPane_.shown(previewVisible()); }

  // --- what the window shows and holds ---
  const EventLoop& events() const { return events_; }  // the queue and the first-frame flag
  // The widget context and the mesh view exist from setUp on (null before).
  const UiContext* ui() const { return ui_.get(); }
  MeshView* meshView() const { return meshView_.get(); }
  const ScanSession* session() const { return session_.get(); }
  // The open file dialog, null when none is open.
  const FileDialog* openDialog() const { return dialogs_->openDialog(); }
  // The view state the scene draws with: window size, trackball transform,
  // polygon mode, anaglyph, centre and light.
  const SceneSettings& view() const { return view_; }
  int32_t width() const { return view_.width; }
  int32_t height() const { return view_.height; }
  int32_t polygonMode() const { return view_.polygonMode; }  // 0 solid, 1 wire, 2 points
  const Trackball& trackball() const { return manip_; }
  int32_t openMenu() const;  // 1-based number of the open drop-down, 0 none
  bool helpShown() const { return helpShown_; }
  bool stopRequested() const { return stop_; }  // the running source stops after its next frames
  int32_t pendingFileAction() const { return dialogs_->pendingFileAction(); }  // kAction... of file_actions.h, 0 none
  // The status line: the scan's stage and progress, results and failures.
  const StatusModel& status() const { return status_; }
  StatusModel& status() { return status_; }
  // Nothing to show yet: no frame has come and no mesh is shown (the start
  // screen is drawn then).
  bool nothingLoaded() const;

  // --- the 3-D view (view_fitting.cpp) ---
  // Multiplies the view's zoom by `factor` (+ and - keys, Ctrl + wheel),
  // within kLeastZoom..kMostZoom.
  void zoomView(float factor);
  // Home: the view a new mesh gets (its rotation, the fit, the camera view
  // hidden) when a mesh is shown, else the start-up view at zoom 1.
  void resetView();

  // A stage of the scan has ended (WindowScanListener).
  void onScanStageEnded(ScanStage stage, bool done);

  // --- the unsaved mesh (the dialogs keep it: window_dialogs.h) ---
  // A mesh was made and shown and has not been saved since (a loaded model
  // is saved: it is a file).
  bool meshUnsaved() const { return meshUnsaved_; }
  // The shown mesh was saved, or the user chose to let it go.
  void clearMeshUnsaved() { meshUnsaved_ = false; }
  // The open question about the unsaved mesh, null when none is open.
  const UnsavedQuestion* question() const { return dialogs_->question(); }
  // The window manager closed the window (WindowDialogs::onWindowClosed).
  void onWindowClosed() { dialogs_->onWindowClosed(); }

  // --- a volume build or a mesh pass in steps (build_progress.cpp) ---
  // Ends the volume build under way, keeping the volume and the mesh as
  // they were; a scripted scan (QUOREL_FINISH_SCAN) ends with status 1.
  // False when no build was running.
  bool cancelVolumeBuild();
  // The same for the mesh pass under way: the mesh stays as it was.
  bool cancelMeshPass();
  // Ends whichever of the two runs; false when neither did.
  bool cancelScanJob() { return cancelVolumeBuild() || cancelMeshPass(); }
  // A capture or a file being read brings frames.
  bool sourceRunning() const;

 private:
  void onButton(const pnt& node);
  // The scene takes the trackball's transform after it moved.
  void trackballMoved();
  // Moves the frame slider "image"/"image" by `step` and handles its
  // EVENT_SLIDER at once.
  void stepFrame(float step);
  // EVENT_READ, EVENT_CONT, EVENT_BP, EVENT_MM, EVENT_CAPTURE and the
  // steps EVENT_BP_STEP, EVENT_MM_STEP: the scan's
  // stages (not part of the window).
  void onScanEvent(const pnt& node);
  void runScanEvent(int32_t type);
  // The scan's settings from the configuration, read anew (at set-up and
  // when a widget changes a value).
  void readScanSettings();
  // EVENT_READ: "-in" names a model file (intern tree, .3ds, .x): it is
  // loaded and prepared aside and then shown, turned to the loaded-model
  // view; anything else is read as a saved frame stream by the frame store
  // (raises "read error" when it cannot be opened). Queues EVENT_CONT.
  void readInputFile();
  // EVENT_CONT: up to four frames of the running source; the next
  // EVENT_CONT is queued while it has more and Stop was not asked for; the
  // frame slider's maximum follows the frames stored; the window is drawn.
  void pumpFrameSource();
  // After the mesh making pass: a new mesh is shown (a failed pass keeps
  // the shown one). Raises the view's preparation errors.
  void showMadeMesh(bool made);
  // The view's centre := the middle of the frame store's cube.
  void centreOnCube();
  // The view turns about the shown mesh's centre at the zoom that makes it
  // fill two thirds of the height, with no translation, and the camera
  // view is hidden; the rotation becomes Home's. Nothing without a mesh.
  void fitViewToMesh();
  // The view shows a model with at least one mesh.
  bool meshShown() const;
  // A frame index of the frame slider within the stored frames (any value
  // while none is stored).
  float limitFrameIndex(float value) const;
  // "dsave": the frame stream to "data.ns" in the working directory.
  void saveRawStream();
  // After the mesh making pass with QUOREL_FINISH_SCAN set: save the new
  // mesh there, then quit after the screenshot of the next frame.
  void finishScan(bool made);
  // With QUOREL_FINISH_SCAN set: the scan cannot end in a mesh; the window
  // quits and run() raises `reason`.
  void failScanFinish(const std::string& reason);
  // After a cancel of `job` (false: nothing ran): says so on `out` with
  // what was `kept`, ends a scripted scan, redraws. Answers `cancelled`.
  bool reportCancelled(bool cancelled, std::string_view job, std::string_view kept);
  // While a volume build or a mesh pass runs: its box with the progress
  // and Cancel, which queues EVENT_BUTTON kCancelBuildButton.
  void drawBuildProgress();
  // The view leaves room for the preview: the camera view is shown and the
  // help is not.
  bool previewVisible() const { return view_.cameraView && !helpShown_; }
  // The shown frame of the frame store changed.
  void onFrameSlider(float value);
  // Saves the frame drawn now to the file QUOREL_SCREENSHOT names, once.
  void saveRequestedScreenshot();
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
  // The window's saves and loads of a model, in its units: the
  // configuration's cell size (cell_size_setting.h). As members they are
  // what the window's own calls by these names reach.
  void saveModel(const pnt& root, const std::string& path) const;
  std::vector<std::string> showModelFile(MeshView& view, const char* path) const;

  std::ostream& out_;
  StatusModel status_;  // before the loop and the listener that feed it
  // Every phase a long operation announces goes to the status line.
  ProgressScope statusProgress_{{[this](std::string_view caption) { status_.phase(caption); },
                                 [this](float fraction) { status_.progress(fraction); }}};
  EventLoop events_;  // the queue and the first-frame flag
  std::unique_ptr<UiContext> ui_;
  std::unique_ptr<Panels> panels_;  // draws with ui_
  Trackball manip_;
  SceneSettings view_;  // what the scene draws with; the handlers keep it
  Imath::Quatf homeRotation_;  // the rotation Home returns to
  bool stop_ = false;
  bool helpShown_ = false;
  FullScreen fullScreen_;
  // Shared pointers, so that this header needs only their declarations.
  std::shared_ptr<MeshView> meshView_;  // made with the GL context
  // Told of the session's frames: declared before the session, gone after it.
  PreviewPane previewPane_;
  std::unique_ptr<Scene> scene_;        // draws meshView_
  std::unique_ptr<ScanSession> session_;  // made with the GL context
  bool windowOpen_ = false;
  bool quitRequested_ = false;
  std::string screenshotPath_;  // QUOREL_SCREENSHOT, until the screenshot is saved
  WindowScanListener scanListener_{*this};
  ScanSettingsReader settingsReader_;
  bool meshUnsaved_ = false;
  // The file dialog and the question: while one is open every dispatched
  // event goes to it; queued events still come to onEvent. Made with the
  // window, closed before the GL context goes.
  std::unique_ptr<WindowDialogs> dialogs_;
  std::string finishScanPath_;     // QUOREL_FINISH_SCAN
  std::string finishFailure_;      // why the scan asked for did not end in a mesh
  std::string finishScreenshot_;   // QUOREL_SCREENSHOT, held back until the mesh is shown
  bool quitAfterScreenshot_ = false;
  std::string streamName_;  // the file the running stream is read from; "" the camera
};

}  // namespace quorel
