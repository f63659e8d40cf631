#pragma once
// The view state one frame of the scene is drawn with: the window's size,
// the trackball's transform, the polygon mode, the anaglyph, the centre and
// the light.

#include <Imath/ImathVec.h>

#include "app/scene/view_transform.h"

namespace quorel {

// Polygon modes of the mesh view ("view"/"solid" in the configuration).
enum PolygonMode : int { kSolid = 0, kWire = 1, kPoints = 2 };

// What one frame needs from the window.
struct SceneSettings {
  int width = 0;   // window size in pixels
  int height = 0;
  ViewTransform transform;
  int polygonMode = kSolid;  // PolygonMode; other values draw solid
  bool anaglyph = false;     // red/cyan stereo in two passes
  Imath::V3f centre{0.0f, 0.0f, 0.0f};               // model point shown at the view's centre
  float zoom = 1.0f;  // multiplies "view"/"Scale" (zoom keys, the fit to a mesh)
  // The frame store's camera view and volume cube are drawn; off while a
  // mesh is on view alone, so the real object in the frame does not show
  // beside it.
  bool cameraView = true;
  float lightPos[4] = {4000.0f, 4000.0f, 4000.0f, 1.0f};  // eye-space light, relative to the dolly
};

}  // namespace quorel
