// The window's 3-D view: its camera, display mode and the models it shows.
// The framing (fit, zoom, Home) is in view_fitting.cpp.
#include "app/window/window_view.h"

#include <utility>

#include "app/cell_size_setting.h"
#include "app/scene/scene.h"
#include "app/scene/show_model_file.h"
#include "mesh/view/mesh_view.h"
#include "quorel/error.h"
#include "quorel/settings.h"
#include "scan/frames/cube_geometry.h"

namespace quorel {

namespace {
// The view as it opens: looking at the printed page from about 45 degrees.
constexpr float kStartDolly = -130.0f;
constexpr float kStartRotation[4] = {-0.6451690f, 0.0669568f, -0.7589340f, -0.0573811f};  // x, y, z, w
constexpr int32_t kPolygonModes = 3;  // solid, wire, points
}  // namespace

WindowView::WindowView(std::function<void()> redisplay) : redisplay_(std::move(redisplay)) {
  manip_.translateBinding = {1, 2};
  manip_.dolly = Imath::V3f(0.0f, 0.0f, kStartDolly);
  manip_.setRotation(kStartRotation[0], kStartRotation[1], kStartRotation[2], kStartRotation[3]);
  homeRotation_ = manip_.rotation;
  trackballMoved();
}

WindowView::~WindowView() = default;

void WindowView::openGL() {
  meshView_ = std::make_shared<MeshView>();
  meshView_->minTriangles = 0;  // every mesh with a triangle is drawn
  scene_ = std::make_unique<Scene>(*meshView_);
  view_.anaglyph = false;
  view_.polygonMode = kSolid;
}

void WindowView::releaseGL() {
  scene_.reset();
  meshView_.reset();
}

void WindowView::homeRotation(float rotation[4]) const {
  rotation[0] = homeRotation_.v.x;
  rotation[1] = homeRotation_.v.y;
  rotation[2] = homeRotation_.v.z;
  rotation[3] = homeRotation_.r;
}

void WindowView::drawScene(const FrameStoreDrawing& store) {
  if (scene_) scene_->drawScene(view_, store);
}

void WindowView::reshape(int32_t w, int32_t h) {
  view_.width = w;
  view_.height = h;
  if (w != 0 && h != 0) manip_.reshape(w, h);
}

void WindowView::choosePolygonMode(int32_t mode) {
  if (mode >= 0 && mode < kPolygonModes) view_.polygonMode = mode;
  redisplay_();
}

int32_t WindowView::nextPolygonMode() {
  view_.polygonMode = (view_.polygonMode + 1) % kPolygonModes;
  redisplay_();
  return view_.polygonMode;
}

void WindowView::toggleAnaglyph() {
  view_.anaglyph = !view_.anaglyph;
  redisplay_();
}

void WindowView::trackballMouse(int button, int modifier, bool pressed, int x, int y) {
  manip_.mouse(button, modifier, pressed, x, y);
}

void WindowView::trackballMotion(int x, int y) {
  manip_.motion(x, y);
  trackballMoved();
}

void WindowView::trackballMoved() { view_.transform = manip_.viewTransform(); }

void WindowView::centreOnCube(const CubePlacement& cube) {
  view_.centre = Imath::V3f(cube.sizeX / 2, cube.sizeY / 2, cube.sizeZ / 2);
}

std::vector<std::string> WindowView::showModelFile(const char* path) {
  if (!meshView_) raiseError("no mesh view");
  // Loaded and prepared aside: the shown model changes only on success.
  std::vector<std::string> losses = quorel::showModelFile(*meshView_, path, configuredModelUnits(getRoot()));
  manip_.dolly = Imath::V3f(0.0f, 0.0f, kStartDollyZ);
  manip_.setRotation(kLoadedModelRotation[0], kLoadedModelRotation[1], kLoadedModelRotation[2],
                     kLoadedModelRotation[3]);
  trackballMoved();
  view_.centre = Imath::V3f(meshView_->center[0], meshView_->center[1], meshView_->center[2]);
  meshUnsaved_ = false;  // the shown model is the file
  fitViewToMesh();
  return losses;
}

void WindowView::showMadeMesh(const pnt& result, const CubePlacement& cube) {
  // A mesh the view cannot take raises to the event loop, which reports
  // it; the view keeps the model it had.
  if (meshView_) meshView_->showModel(result);
  meshUnsaved_ = true;
  manip_.dolly = Imath::V3f(0.0f, 0.0f, kStartDollyZ);
  trackballMoved();
  centreOnCube(cube);
  fitViewToMesh();  // centred on the mesh itself, filling the view
}

}  // namespace quorel
