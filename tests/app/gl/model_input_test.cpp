// quorel -in FILE: a model file of any kind is loaded at start and shown
// lit and textured in the middle of the window.

#include <algorithm>
#include <string>

#include "app/app_settings.h"
#include "window_fixture.h"
#include "mesh/io/model_saving.h"
#include "mesh/view/mesh_view.h"
#include "support/temp_dir.h"
#include "tools/model_samples/textured_sphere.h"

namespace quorel {

namespace {

// Lit pixels of the middle 200 x 200 of the 1280 x 960 window, where no
// widget is drawn: the model shows there (textured from an intern file, in
// its lit colour from .x and .3ds, which carry no texture here).
int litMiddlePixels(const std::vector<uint8_t>& rgb) {
  int n = 0;
  for (int y = 380; y < 580; ++y) {
    for (int x = 540; x < 740; ++x) {
      const uint8_t* p = &rgb[3 * (static_cast<std::size_t>(y) * 1280 + x)];
      n += std::max({p[0], p[1], p[2]}) > 30 ? 1 : 0;
    }
  }
  return n;
}

TEST_F(WindowTest, InputModelFilesOfEveryKindAreShown) {
  TempDir dir;
  const float origin[3] = {0, 0, 0};
  for (const char* name : {"", "sphere.ns", "sphere.x", "sphere.3ds", "not_a_model.ns"}) {
    SCOPED_TRACE(name);
    std::string path = *name != '\0' ? dir.file(name) : "";
    if (path.find("sphere") != std::string::npos) saveModel(texturedSphere(24, 32, 20.0f, origin, 64), path);
    if (path.find("not_a_model") != std::string::npos) writeWholeFile(path, "frames");
    appSettings().inputPath = path;
    window.reset();
    open(builtinTree());
    frame();
    drainQueue();
    frame();
    const int lit = litMiddlePixels(readFrame());
    const bool model = path.find("sphere") != std::string::npos;
    EXPECT_EQ(lit > 20000, model) << lit;
  }
  appSettings().inputPath.clear();
}

// A loaded model turns the view to the loaded-model rotation about its
// centre, and the scene draws with that view.
TEST_F(WindowTest, ALoadedModelSetsTheViewTheSceneDraws) {
  TempDir dir;
  const float origin[3] = {4, -2, 7};
  saveModel(texturedSphere(8, 12, 20.0f, origin, 16), dir.file("sphere.ns"));
  openOn(dir.file("sphere.ns"), builtinTree());
  ASSERT_TRUE(window->meshView()->root.has("meshes")) << out.str();
  const float* centre = window->meshView()->center;
  EXPECT_EQ(window->view().centre, Imath::V3f(centre[0], centre[1], centre[2]));
  EXPECT_NEAR(window->view().centre.x, 4.0f, 1.0f);
  EXPECT_NEAR(window->view().centre.z, 7.0f, 1.0f);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(window->view().transform.rotation[i], kLoadedModelRotation[i]) << i;
  expectSceneFollowsTrackball();
}

}  // namespace

}  // namespace quorel
