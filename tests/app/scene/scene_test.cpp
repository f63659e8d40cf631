// The scene in a 160 x 120 window (the window's 4 : 3), with a sphere of
// radius 15 at the origin seen from the start-up distance.

#include "app/scene/scene.h"

#include <GL/gl.h>

#include <cmath>
#include <sstream>
#include <string>

#include "app/scene/display_frame.h"
#include "app/scene/show_model_file.h"
#include "core/gl/gl_fixture.h"
#include "mesh/io/model_saving.h"
#include "quorel/diag.h"
#include "quorel/gpu_readback.h"
#include "quorel/numbers.h"
#include "quorel/settings.h"
#include "support/pixels.h"
#include "support/temp_dir.h"
#include "support/thrown.h"
#include "tools/model_samples/sample_view.h"
#include "tools/model_samples/textured_sphere.h"

namespace quorel {

namespace {

// The window's 4 : 3 shape; the sphere tests expect a disc about 69 px across at this size.
constexpr int kWidth = 160;
constexpr int kHeight = 120;
constexpr float kOrigin[3] = {0, 0, 0};

// Either the textured sphere of radius 15 at the origin, or the same mesh with its texture
// coordinates, texture and RGBA removed and one white colour of three ints put in their place, so
// shading alone gives the pixels.
pnt sphere(bool textured) {
  pnt root = texturedSphere(24, 32, 15.0f, kOrigin, 64);
  if (!textured) {
    const pnt& mesh = root.child("meshes").item(0);
    for (const char* key : {"textc", "texture", "RGBA"}) mesh.remove(key);
    mesh.addArray("color", [] {
      cArray white(tInt, 3, 1, 1);
      for (int c = 0; c < 3; ++c) white.as<int32_t>()[c] = 255;
      return white;
    }());
  }
  return root;
}

class SceneTest : public GlTest {
 protected:
  // The GL fixture may skip the test or fail; nothing is built then. The window is resized before
  // the view and scene exist, and the view scale is set to 1.
  void SetUp() override {
    GlTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    resizeTestWindow(kWidth, kHeight);
    setViewScale(1.0f);
    view = std::make_unique<MeshView>();
    view->minTriangles = 0;
    scene = std::make_unique<Scene>(*view);
    settings.width = kWidth;
    settings.height = kHeight;
  }
  // The scene goes before the view it holds a reference to, and the root is emptied so a scale set
  // in one test does not reach the next.
  void TearDown() override {
    scene.reset();
    view.reset();
    getRoot() = pnt::make(tNameSpace);
  }

  // One frame through displayFrame with only the scene callback, then the framebuffer read back as
  // RGB.
  RgbImage frame(const FrameStoreDrawing& store = {}) {
    displayFrame(kWidth, kHeight, {[&] { scene->drawScene(settings, store); }, {}, {}});
    return {kWidth, kHeight, readFramebufferRgb(kWidth, kHeight)};
  }

  std::ostringstream trace;
  // Diagnostics go to trace for the whole test, which lets a test count how often something is
  // reported.
  DiagRedirect quiet{trace};
  std::unique_ptr<MeshView> view;
  std::unique_ptr<Scene> scene;
  SceneSettings settings;
};

bool redOnly(Rgb p) { return p.r > 40 && p.g < 10 && p.b < 10; }
bool cyanOnly(Rgb p) { return p.r < 10 && p.g > 40 && p.b > 40; }

TEST_F(SceneTest, TexturedModelFillsTheMiddleOfTheWindow) {
  view->showModel(sphere(true));
  const RgbImage image = frame();
  const int lit = image.lit();
  // A disc of radius 15 at distance 130 (near plane 50, half height 10): about 69 px across.
  const double expected = kPi * 34.6 * 34.6;
  // 34.6 px is half of about 69, so about 3760 px are expected, within 10 %.
  EXPECT_NEAR(lit, expected, expected * 0.1);
  // Mostly the texture's strong colours, not the faint lit colour.
  const int coloured = image.count([](Rgb p) { return std::max({p.r, p.g, p.b}) - std::min({p.r, p.g, p.b}) > 60; });
  EXPECT_GT(coloured, lit / 2);
  // The corner at (2, 2) lies outside the disc and must be pure black.
  EXPECT_EQ(image.at(2, 2).r + image.at(2, 2).g + image.at(2, 2).b, 0);
}

TEST_F(SceneTest, AnaglyphShowsRedAndCyanFringes) {
  view->showModel(sphere(false));
  settings.transform.translation.z = 40;  // nearer than where the eyes converge
  const RgbImage mono = frame();
  // Without anaglyph no pixel is only red or only cyan.
  EXPECT_EQ(mono.count(redOnly) + mono.count(cyanOnly), 0);
  settings.anaglyph = true;
  const RgbImage stereo = frame();
  EXPECT_GT(stereo.count(redOnly), 20);
  EXPECT_GT(stereo.count(cyanOnly), 20);
  // The eyes sit symmetrically: the fringes are about equal.
  EXPECT_NEAR(stereo.count(redOnly), stereo.count(cyanOnly), stereo.count(redOnly) / 4);
}

TEST_F(SceneTest, WireAndPointModesLightFewerPixels) {
  view->showModel(sphere(false));
  int lit[3];
  for (const int mode : {kSolid, kWire, kPoints}) {
    settings.polygonMode = mode;
    // lit is indexed by the mode itself, so each of the three modes must lie in 0..2.
    lit[mode] = frame().lit();
  }
  EXPECT_GT(lit[kPoints], 0);
  EXPECT_LT(lit[kPoints], lit[kWire]);
  EXPECT_LT(lit[kWire], lit[kSolid]);
}

TEST_F(SceneTest, ViewScaleResizesTheModelAndAMissingOneIsReportedOnce) {
  view->showModel(sphere(false));
  const int atOne = frame().lit();
  setViewScale(1.5f);
  // Scale 1.5 gives 2.25 times the area, so more than twice the pixels lit at 1.
  EXPECT_GT(frame().lit(), atOne * 2);
  // The emptied root has no view scale: each frame falls back to 1 and the missing key is reported
  // once over both.
  getRoot() = pnt::make(tNameSpace);
  EXPECT_EQ(frame().lit(), atOne);  // drawn at 1 rather than blank
  EXPECT_EQ(frame().lit(), atOne);
  const std::string text = trace.str();
  const std::size_t first = text.find("view/Scale/value");
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(text.find("view/Scale/value", first + 1), std::string::npos);
}

TEST_F(SceneTest, FrameStoreDrawsUnderTheTransformAndScale) {
  setViewScale(2.0f);
  int cameraWidth = 0, cameraHeight = 0;
  double cube[16] = {};
  // The first callback gets the camera's size; the second reads the modelview matrix as the cube
  // is drawn, element 0 being the x scale and element 14 the z translation.
  frame({[&](int w, int h) {
           cameraWidth = w;
           cameraHeight = h;
         },
         [&] { glGetDoublev(GL_MODELVIEW_MATRIX, cube); }});
  EXPECT_EQ(cameraWidth, kWidth);
  EXPECT_EQ(cameraHeight, kHeight);
  EXPECT_DOUBLE_EQ(cube[0], 2.0);    // scaled by "view"/"Scale"
  EXPECT_DOUBLE_EQ(cube[14], -130);  // at the dolly distance
}

TEST_F(SceneTest, ZeroSizedWindowDrawsNothing) {
  bool ran = false;
  const auto mark = [&] { ran = true; };
  // Either size at zero returns false before any of the three callbacks runs.
  EXPECT_FALSE(displayFrame(0, kHeight, {mark, mark, mark}));
  EXPECT_FALSE(displayFrame(kWidth, 0, {mark, mark, mark}));
  EXPECT_FALSE(ran);
}

TEST_F(SceneTest, SceneErrorStillDrawsTheWidgetsAndSwaps) {
  bool widgets = false, swapped = false;
  // A throw from the scene is caught and written to the trace after "\n catch \n"; the widgets
  // still draw, the buffers still swap and true is returned.
  EXPECT_TRUE(displayFrame(kWidth, kHeight,
                           {[] { throw "scene broke"; }, [&] { widgets = true; }, [&] { swapped = true; }}));
  EXPECT_TRUE(widgets);
  EXPECT_TRUE(swapped);
  EXPECT_NE(trace.str().find("\n catch \nscene broke"), std::string::npos);
}

TEST_F(SceneTest, ModelFilesOfEveryKindShowInTheWindow) {
  TempDir dir;
  for (const char* name : {"sphere.ns", "sphere.x", "sphere.3ds"}) {
    SCOPED_TRACE(name);
    const std::string path = dir.file(name);
    saveModel(sphere(true), path);
    // The buffers of the previous file are released before the next is shown.
    view->releaseBuffersGuarded();
    showModelFile(*view, path.c_str(), ModelUnits{});
    EXPECT_GT(frame().lit(), 3000);
  }
}

TEST_F(SceneTest, FileThatIsNoModelLeavesTheShownModel) {
  TempDir dir;
  const std::string path = dir.file("frames.txt");
  writeWholeFile(path, "not a model");
  view->showModel(sphere(false));
  const pnt shown = view->root;
  EXPECT_NE(thrown([&] { showModelFile(*view, path.c_str(), ModelUnits{}); }), "<nothing thrown>");
  // The failed load leaves view->root holding the same tree as before, which still draws.
  EXPECT_TRUE(view->root.sameHolder(shown));
  EXPECT_GT(frame().lit(), 3000);
}

TEST(ViewTransform, QuaternionAngleNeverBecomesNaN) {
  struct Case {
    float q[4];
    float degrees;
    float axisZ;
  };
  const float s = std::sqrt(0.5f);
  // Quaternions with w last: magnitudes just past 1 must still give 0 degrees rather than NaN, and
  // {0, 0, -2, 0}, not of unit length, gives 180 degrees about -z.
  for (const Case& c : {Case{{0, 0, 0, 1.0000001f}, 0, 1}, Case{{0, 0, 0, -1.0000001f}, 0, 1},
                        Case{{0, 0, s, s}, 90, 1}, Case{{0, 0, -2, 0}, 180, -1}}) {
    const AngleAxis r = rotationAngleAxis(c.q);
    EXPECT_NEAR(r.degrees, c.degrees, 1e-3);
    EXPECT_NEAR(r.axis.z, c.axisZ, 1e-6);
  }
}

}  // namespace

}  // namespace quorel
