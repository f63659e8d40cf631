#pragma once
// The application object: the one window with its GL context, the widget
// context, the trackball of the 3-D view, the view state and the event flow.
// Every input becomes an event node (app/events/) that the GLUT callbacks
// dispatch at once; buttons, menu entries and job steps are queued and
// handled one per idle call after the first frame.
//
// The frame store and the mesh view plug in through `storage` and
// `meshView` (created by their owners' set-up), the scene through
// drawScene() (app/scene/), the scan events through onScanEvent().

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

#include "app/events/event_loop.h"
#include "app/window/trackball.h"
#include "quorel/tree.h"

class ImageStorage;
class MeshView;
class Scene;
class UiContext;

// The window's size after set-up, pixels.
inline constexpr int kWindowWidth = 1280;
inline constexpr int kWindowHeight = 960;

class AppWindow : public EventHandler {
 public:
  // Catch reports and the start-up failure line go to `out`. Sets the
  // trackball as the view opens. When the environment variable
  // QUOREL_SCREENSHOT names a file, the first frame with its widgets in
  // place is saved there as a PNG (a failed save is reported like any
  // event failure).
  explicit AppWindow(std::ostream& out);
  ~AppWindow() override;
  AppWindow(const AppWindow&) = delete;
  AppWindow& operator=(const AppWindow&) = delete;

  // Opens the window (1280 x 960, titled "quorel") with its GL context,
  // registers the GLUT callbacks and queues EVENT_READ. A failure writes
  // the "ERRPR" line to `out` and is raised again (the message of the
  // window system or of the GL context).
  void setUp();
  // setUp(), then the GLUT main loop: window events, then one idle call,
  // until quit(). Closing the window ends the process with status 0.
  void run();

  // --- the event flow (event_loop.h) ---
  void dispatchEvent(const pnt& node) { events.dispatchEvent(node); }
  void queueEvent(const pnt& node) { events.queueEvent(node); }
  void queueEvent(int32_t code);
  void idleCallback() { events.idle(); }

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
  // The widget pass: menu bar and panels of the configuration, or the help.
  void drawUI();
  void drawMenuBar(const pnt& root);
  void drawPanel(const pnt& map, int depth);
  // Asks the window system for a new frame.
  void redisplay();

  // --- state (the fields every part of the application reads) ---
  EventLoop events;  // the queue and the first-frame flag
  std::unique_ptr<UiContext> ui;
  Trackball manip;
  bool anaglyph = false;
  bool stop = false;
  int32_t polygonMode = 0;  // 0 solid, 1 wire, 2 points
  bool helpShown = false;
  float centre[3] = {0.0f, 0.0f, 0.0f};
  int32_t width = 0;
  int32_t height = 0;
  int32_t savedWidth = 0;
  int32_t savedHeight = 0;
  bool fullScreen = false;
  // Shared pointers, so that this header needs only their declarations.
  std::shared_ptr<MeshView> meshView;  // made with the GL context
  std::unique_ptr<Scene> scene;        // draws meshView
  std::shared_ptr<ImageStorage> storage;
  float lightPos[4] = {4000.0f, 4000.0f, 4000.0f, 1.0f};
  int32_t openMenu = 0;  // 1-based number of the open drop-down, 0 none
  int32_t pendingFileAction = 0;  // kAction... of app/dialog/file_actions.h, 0 none

 private:
  void onButton(const pnt& node);
  void toggleFullScreen();
  // Moves the frame slider "image"/"image" by `step` and handles its
  // EVENT_SLIDER at once.
  void stepFrame(float step);
  // EVENT_READ, EVENT_CONT, EVENT_BP, EVENT_MM, EVENT_CAPTURE: the frame
  // store's and the mesh making's (not part of the window).
  void onScanEvent(const pnt& node);
  // EVENT_READ: "-in" names a model file (intern tree, .3ds, .x): it is
  // loaded and prepared aside and then shown, turned to the loaded-model
  // view; anything else is left to the frame store. Queues EVENT_CONT.
  void readInputFile();
  // The shown frame of the frame store changed.
  void onFrameSlider(float value);
  // A file entry of the menu: the file dialog's.
  void openFileDialog(int32_t action);
  void drawSliderWidget(std::string_view key, const pnt& widget);
  void drawSpinWidget(std::string_view key, const pnt& widget);
  void drawCheckWidget(std::string_view key, const pnt& widget);
  void drawListBox(std::string_view key, const pnt& list);
  // Saves the frame drawn now to the file QUOREL_SCREENSHOT names, once.
  void saveRequestedScreenshot();

  std::ostream& out_;
  bool windowOpen_ = false;
  bool quitRequested_ = false;
  std::string screenshotPath_;  // QUOREL_SCREENSHOT, until the screenshot is saved
};
