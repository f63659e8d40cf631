// The 3-D view's framing: the fit to a shown mesh, the zoom keys and Home.
#include <algorithm>

#include "app/scene/view_fit.h"
#include "app/scene/view_transform.h"
#include "app/window/app_window.h"
#include "app/window/window_view.h"
#include "mesh/view/mesh_view.h"
#include "quorel/settings.h"

namespace quorel {

namespace {
// The "view"/"Scale" the scene draws with; the fit answers for it.
float configuredViewScale() { return getRoot().valueAt({"view", "Scale", "value"}, 1.0f); }
}  // namespace

// True only when the root has "meshes" as a namespace array with at least one entry; a missing
// key, another type or an empty array counts as no mesh.
bool WindowView::meshShown() const {
  if (!meshView_ || !meshView_->root.has("meshes")) return false;
  const pnt& meshes = meshView_->root.child("meshes");
  return meshes.type() == tNameSpaceArray && !meshes.rNsa().empty();
}

// Keeps the current rotation but puts the translation and dolly back to the start, then fits the
// zoom to the mesh at that distance; the rotation at that moment becomes the one Home goes back
// to.
void WindowView::fitViewToMesh() {
  if (!meshShown()) return;
  const Imath::V3f centre(meshView_->center[0], meshView_->center[1], meshView_->center[2]);
  manip_.translation = Imath::V3f(0.0f);
  manip_.dolly = Imath::V3f(0.0f, 0.0f, kStartDollyZ);
  // Runs before view_.transform.rotation is read below, and the fit uses that rotation.
  trackballMoved();
  FitView fit;
  fit.centre = centre;
  std::copy_n(view_.transform.rotation, 4, fit.rotation);
  fit.distance = -kStartDollyZ;
  // A width or height of zero or less falls back to the default window size, so the aspect ratio
  // never divides by zero.
  const int32_t w = width() > 0 ? width() : kWindowWidth;
  const int32_t h = height() > 0 ? height() : kWindowHeight;
  fit.aspect = static_cast<float>(w) / static_cast<float>(h);
  fit.viewScale = configuredViewScale();
  view_.centre = centre;
  view_.zoom = fitZoom(meshView_->root, fit);
  view_.cameraView = false;
  homeRotation_ = manip_.rotation;
  redisplay_();
}

// The factor multiplies the zoom; the result is clamped, so a repeated zoom-in stops at kMostZoom
// and a repeated zoom-out stops at kLeastZoom.
void WindowView::zoomView(float factor) {
  view_.zoom = std::clamp(view_.zoom * factor, kLeastZoom, kMostZoom);
  redisplay_();
}

void WindowView::resetView() {
  manip_.rotation = homeRotation_;
  manip_.translation = Imath::V3f(0.0f);
  manip_.dolly = Imath::V3f(0.0f, 0.0f, kStartDollyZ);
  trackballMoved();
  // With a mesh, the fit sets its own zoom and redisplays, so the zoom of 1 below applies only
  // when no mesh is shown.
  if (meshShown()) return fitViewToMesh();
  view_.zoom = 1.0f;
  redisplay_();
}

}  // namespace quorel
