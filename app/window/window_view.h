#pragma once
// The window's 3-D view: the camera (trackball, zoom, the centre it turns
// about and the rotation Home returns to), the display mode (polygon mode,
// anaglyph) and what is shown (the model in the mesh view, the frame
// store's camera view with its volume cube and page mask, the help text
// over everything). The scene (app/scene/) draws it; the window's input
// and the scan change it only through these methods.
//
// Used on the window's one thread. The mesh view and the scene exist from
// openGL() to releaseGL() and need the GL context all that time.

#include <Imath/ImathQuat.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/scene/scene_settings.h"
#include "app/window/trackball.h"
#include "quorel/tree.h"

namespace quorel {

class MeshView;
class Scene;
struct CubePlacement;
struct FrameStoreDrawing;

class WindowView {
 public:
  // `redisplay` asks the window for a new frame; it is called after every
  // change that shows.
  explicit WindowView(std::function<void()> redisplay);
  ~WindowView();
  WindowView(const WindowView&) = delete;
  WindowView& operator=(const WindowView&) = delete;

  // With the GL context: the mesh view (every mesh with a triangle drawn)
  // and the scene that draws it.
  void openGL();
  // Before the GL context goes: the scene and the mesh view's buffers.
  void releaseGL();

  // --- what the scene draws with ---
  const SceneSettings& settings() const { return view_; }
  int32_t width() const { return view_.width; }  // pixels, from the last reshape
  int32_t height() const { return view_.height; }
  const Trackball& trackball() const { return manip_; }
  // The mesh view, null outside openGL() .. releaseGL().
  MeshView* meshView() const { return meshView_.get(); }
  // The rotation Home returns to, as x, y, z, w.
  void homeRotation(float rotation[4]) const;
  // The scene with the frame store's drawing in `store`; nothing before
  // openGL(). Raises the scene's GL errors.
  void drawScene(const FrameStoreDrawing& store);

  // Stores the window size; with an area the trackball takes it too.
  void reshape(int32_t w, int32_t h);

  // --- the display mode ---
  int32_t polygonMode() const { return view_.polygonMode; }  // 0 solid, 1 wire, 2 points
  // The list box's choice; a value that is no mode (a configuration's
  // list may hold more items) is ignored. Redisplays.
  void choosePolygonMode(int32_t mode);
  // Solid, wire, points, solid...; answers the new mode. Redisplays.
  int32_t nextPolygonMode();
  void toggleAnaglyph();  // redisplays

  // --- what is shown ---
  bool helpShown() const { return helpShown_; }
  void showHelp(bool shown) { helpShown_ = shown; }  // the caller redisplays
  // The frame store's camera view is drawn again (a stream, a build, a
  // frame chosen); a fitted mesh hides it.
  void showCameraView() { view_.cameraView = true; }
  // The view leaves room for the preview: the camera view is shown and the
  // help is not.
  bool previewVisible() const { return view_.cameraView && !helpShown_; }
  // The view shows a model with at least one mesh.
  bool meshShown() const;

  // --- the camera ---
  // The trackball's mouse codes (trackball.h); a motion moves the view.
  void trackballMouse(int button, int modifier, bool pressed, int x, int y);
  void trackballMotion(int x, int y);
  // Multiplies the zoom by `factor`, within kLeastZoom..kMostZoom.
  void zoomView(float factor);
  // Home: the view a new mesh gets (its rotation, the fit, the camera view
  // hidden) when a mesh is shown, else the start-up view at zoom 1.
  void resetView();
  // The view's centre := the middle of `cube`.
  void centreOnCube(const CubePlacement& cube);

  // --- the model ---
  // Loads the model file `path` aside (in the configured units) and shows
  // it on success, turned to the loaded-model view and fitted; it counts as
  // saved. Answers the parts the load lost; raises the loader's errors, and
  // the shown model stays then.
  std::vector<std::string> showModelFile(const char* path);
  // A mesh the scan made: shown, centred on `cube` and then on itself,
  // fitted, and unsaved. Raises the view's preparation errors; the shown
  // model stays then.
  void showMadeMesh(const pnt& result, const CubePlacement& cube);
  // A made mesh is shown that was not saved since.
  bool meshUnsaved() const { return meshUnsaved_; }
  // The shown mesh was saved, or the user let it go.
  void clearMeshUnsaved() { meshUnsaved_ = false; }

 private:
  // The scene takes the trackball's transform after it moved.
  void trackballMoved();
  // The view turns about the shown mesh's centre at the zoom that makes it
  // fill two thirds of the height, with no translation, and the camera
  // view is hidden; the rotation becomes Home's. Nothing without a mesh.
  void fitViewToMesh();

  std::function<void()> redisplay_;
  Trackball manip_;
  SceneSettings view_;
  Imath::Quatf homeRotation_;
  bool helpShown_ = false;
  bool meshUnsaved_ = false;
  // Shared, so that this header needs only the declaration.
  std::shared_ptr<MeshView> meshView_;
  std::unique_ptr<Scene> scene_;  // draws meshView_
};

}  // namespace quorel
