#pragma once
// The 3-D scene of the window, below the widgets: the frame store's camera
// view and volume cube (when a frame store exists) and the lit mesh view
// under the trackball transform, in solid, wire or point mode, optionally as
// a red/cyan anaglyph. Runs on the GL context's thread.

#include <functional>

#include "app/scene/scene_settings.h"
#include "mesh/view/mesh_view.h"

namespace quorel {

// The frame store's drawing, when there is a frame store: its camera view
// (given the window size) and its volume cube (drawn under the trackball
// transform and the view scale). Either may be empty.
struct FrameStoreDrawing {
  std::function<void(int width, int height)> cameraView;
  std::function<void()> volumeCube;
};

class Scene {
 public:
  // The scene draws `view`, which must outlive it.
  explicit Scene(MeshView& view) : view_(view) {}

  // The whole scene: camera view and volume cube (unless
  // settings.cameraView is off), mesh view; ends drawing to the window. Nothing for a zero-sized window. Raises GL errors at the
  // program switches (glCheckError's message).
  void drawScene(const SceneSettings& settings, const FrameStoreDrawing& store);
  // The lit mesh view alone, one pass or two for the anaglyph (red, then
  // green and blue, each from its own eye). Raises as drawScene.
  void drawMeshView(const SceneSettings& settings);

  // "view"/"Scale"/"value" of the configuration (a float). When it is
  // missing or not a float, the message is reported once on diag() and the
  // scale is 1, so the window keeps drawing.
  float viewScale();
  // The scale of the model in the view: viewScale() times settings.zoom.
  float modelScale(const SceneSettings& settings) { return viewScale() * settings.zoom; }

 private:
  void drawMeshPass(const SceneSettings& settings, int pass, int passes);

  MeshView& view_;
  bool scaleReported_ = false;
};

}  // namespace quorel
