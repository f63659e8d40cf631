// The 3-D scene below the widgets (app/scene/): the frame store's camera
// view and volume cube, and the mesh view lit under the trackball's
// transform.
#include <algorithm>

#include "app/scene/scene.h"
#include "app/window/app_window.h"
#include "scan/store/image_storage.h"

namespace {
ViewTransform transformOf(const Trackball& trackball) {
  ViewTransform view;
  view.translation = trackball.translation;
  view.dolly = trackball.dolly;
  const Imath::Quatf& q = trackball.rotation;
  view.rotation[0] = q.v.x;
  view.rotation[1] = q.v.y;
  view.rotation[2] = q.v.z;
  view.rotation[3] = q.r;
  return view;
}
}  // namespace

void AppWindow::drawScene() {
  if (!scene) return;
  SceneSettings settings;
  settings.width = width;
  settings.height = height;
  settings.transform = transformOf(manip);
  settings.polygonMode = polygonMode;
  settings.anaglyph = anaglyph;
  settings.centre = Imath::V3f(centre[0], centre[1], centre[2]);
  std::copy_n(lightPos, 4, settings.lightPos);
  FrameStoreDrawing store;
  if (session) {
    store.cameraView = [this](int w, int h) {
      session->storage().setViewSize(w, h);
      session->storage().paint();
    };
    store.volumeCube = [this] { session->storage().drawVolume(); };
  }
  scene->drawScene(settings, store);
}
