#pragma once
// The application object: the one window with its GL context, the widget
// context and the event flow, composed of the parts that keep their own
// state: the 3-D view (WindowView: camera, display mode, what is shown), the
// scan control (ScanControl: the session and its events), the dialogs
// (WindowDialogs), the live preview (PreviewPane) and the full-screen mode
// (FullScreen). Every input becomes an event node (app/events/) that the
// GLUT callbacks dispatch at once; buttons, menu entries and job steps are
// queued and handled one per idle call after the first frame. onEvent
// routes each to its part.
//
// setUp makes the scan's session, the mesh view and the panels with the GL
// context; the scene draws the view (app/scene/), the panels draw the
// widgets (app/panels/).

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
#include "app/scene/scene_settings.h"
#include "app/status/status_model.h"
#include "app/window/full_screen.h"
#include "app/window/preview_pane.h"
#include "app/window/scan_control.h"
#include "app/window/trackball.h"
#include "app/window/window_dialogs.h"
#include "app/window/window_view.h"
#include "quorel/progress.h"
#include "quorel/tree.h"
#include "scan/pipeline/scan_session.h"

namespace quorel {

class FileDialog;
class MeshView;
class PreviewFeed;
class UiContext;

// The window's size after set-up, pixels, on a screen that has room for it
// (start_size.h).
inline constexpr int kWindowWidth = 1280;
inline constexpr int kWindowHeight = 960;

class AppWindow : public EventHandler, private PanelEvents, private ScanWindow {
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
  void queueEvent(int32_t code) override;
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
  void quit() override;
  bool quitRequested() const { return quitRequested_; }

  // --- drawing ---
  // One frame: scene, widgets, buffer swap. A failure of the scene or the
  // widgets is raised after the frame was shown and counted as displayed.
  void display() override;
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
  void stepPreview() override;
  // The preview of the stream, null before one or while it is off.
  const PreviewFeed* preview() const { return previewPane_.feed(); }
  // The preview is drawn: on, carved with enough frames to carve a voxel,
  // the camera view shown and no help over it.
  bool previewShown() const { return previewPane_.shown(view_.previewVisible()); }

  // --- what the window shows and holds ---
  const EventLoop& events() const { return events_; }  // the queue and the first-frame flag
  // The widget context and the mesh view exist from setUp on (null before).
  const UiContext* ui() const { return ui_.get(); }
  MeshView* meshView() const { return view_.meshView(); }
  const ScanSession* session() const { return scan_.session(); }
  // The open file dialog, null when none is open.
  const FileDialog* openDialog() const { return dialogs_->openDialog(); }
  // The view state the scene draws with: window size, trackball transform,
  // polygon mode, anaglyph, centre and light.
  const SceneSettings& view() const { return view_.settings(); }
  int32_t width() const { return view_.width(); }
  int32_t height() const { return view_.height(); }
  int32_t polygonMode() const { return view_.polygonMode(); }  // 0 solid, 1 wire, 2 points
  const Trackball& trackball() const { return view_.trackball(); }
  int32_t openMenu() const;  // 1-based number of the open drop-down, 0 none
  bool helpShown() const { return view_.helpShown(); }
  bool stopRequested() const { return scan_.stopRequested(); }  // the running source stops after its next frames
  int32_t pendingFileAction() const { return dialogs_->pendingFileAction(); }  // kAction... of file_actions.h, 0 none
  // The status line: the scan's stage and progress, results and failures.
  const StatusModel& status() const { return status_; }
  StatusModel& status() { return status_; }
  // Nothing to show yet: no frame has come and no mesh is shown (the start
  // screen is drawn then).
  bool nothingLoaded() const;

  // --- the 3-D view (window_view.h) ---
  // Multiplies the view's zoom by `factor` (+ and - keys, Ctrl + wheel),
  // within kLeastZoom..kMostZoom.
  void zoomView(float factor) { view_.zoomView(factor); }
  // Home: the view a new mesh gets when a mesh is shown, else the start-up
  // view at zoom 1.
  void resetView() { view_.resetView(); }

  // --- the unsaved mesh (the dialogs keep it: window_dialogs.h) ---
  // A mesh was made and shown and has not been saved since (a loaded model
  // is saved: it is a file).
  bool meshUnsaved() const { return view_.meshUnsaved(); }
  // The shown mesh was saved, or the user chose to let it go.
  void clearMeshUnsaved() { view_.clearMeshUnsaved(); }
  // The open question about the unsaved mesh, null when none is open.
  const UnsavedQuestion* question() const { return dialogs_->question(); }
  // The window manager closed the window (WindowDialogs::onWindowClosed).
  void onWindowClosed() { dialogs_->onWindowClosed(); }

 private:
  void onButton(const pnt& node);
  // Moves the frame slider "image"/"image" by `step` and handles its
  // EVENT_SLIDER at once.
  void stepFrame(float step);
  // Saves the frame drawn now to the file QUOREL_SCREENSHOT names, once.
  void saveRequestedScreenshot();
  // A scripted scan's end: the next complete frame is saved to `path`, then
  // the window quits.
  void screenshotThenQuit(const std::string& path) override;

  std::ostream& out_;
  StatusModel status_;  // before the loop and the listener that feed it
  // Every phase a long operation announces goes to the status line.
  ProgressScope statusProgress_{{[this](std::string_view caption) { status_.phase(caption); },
                                 [this](float fraction) { status_.progress(fraction); }}};
  EventLoop events_;  // the queue and the first-frame flag
  std::unique_ptr<UiContext> ui_;
  std::unique_ptr<Panels> panels_;  // draws with ui_
  FullScreen fullScreen_;
  WindowView view_;  // the camera, the display mode and what is shown
  // Told of the session's frames: declared before the scan, gone after it.
  PreviewPane previewPane_;
  ScanControl scan_;  // the session and its events
  bool windowOpen_ = false;
  bool quitRequested_ = false;
  std::string screenshotPath_;  // QUOREL_SCREENSHOT, until the screenshot is saved
  bool quitAfterScreenshot_ = false;
  // The file dialog and the question: while one is open every dispatched
  // event goes to it; queued events still come to onEvent. Made with the
  // window, closed before the GL context goes.
  std::unique_ptr<WindowDialogs> dialogs_;
};

}  // namespace quorel
