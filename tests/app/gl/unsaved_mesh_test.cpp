// A mesh that was made and not saved is not lost without a word: Q, "Quit",
// "load intern format" and "Start Capture" ask first, in the window; a
// loaded model, a saved mesh, a debug run or a scripted run never ask.

#include <GL/freeglut.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/app_settings.h"
#include "app/dialog/file_dialog.h"
#include "app/events/event_codes.h"
#include "app/events/event_node.h"
#include "mesh/io/model_loading.h"
#include "mesh/io/model_saving.h"
#include "mesh/view/mesh_view.h"
#include "scan/pipeline/image_storage.h"
#include "quorel/settings.h"
#include "support/temp_dir.h"
#include "tools/model_samples/textured_sphere.h"
#include "tools/run_tool.h"
#include "window_fixture.h"

namespace quorel {

namespace {

namespace fs = std::filesystem;

class UnsavedMeshTest : public WindowTest {
 protected:
  // One small scan for the suite: it ends in a mesh in a few seconds.
  static void SetUpTestSuite() {
    scanDir_ = std::make_unique<TempDir>();
    const ToolRun run = runTool(*scanDir_, "synth -frames 12 -size 320x240 " + scanDir_->file("scan.ns"));
    ASSERT_EQ(run.status, 0) << run.err;
  }
  static void TearDownTestSuite() { scanDir_.reset(); }

  // Opens the window in a folder of its own on the scan and lets the scan
  // end in a shown mesh.
  void openWithMadeMesh() {
    workIn_ = std::make_unique<WorkIn>(dir_.path());
    appSettings().inputPath = scanDir_->file("scan.ns");
    pnt config = builtinTree();
    config.child("mesh").child("mesh_thresh").child("value").rFloat() = 62;  // a small scan's threshold
    open(config);
    drainQueue();  // the stream, the volume build and the mesh pass
    ASSERT_TRUE(showsMadeMesh(window->meshView()->root, window->session()->storage().result())) << out.str();
    ASSERT_TRUE(window->meshUnsaved());
    frame();
  }

  // Clicks the widget drawn under `path` in the last pass of `ui`.
  void clickIn(const UiContext& ui, const std::string& path) {
    const auto box = ui.widgetBox(path);
    ASSERT_TRUE(box) << path;
    const Imath::V2f centre = box->center();
    press(static_cast<int>(centre.x), static_cast<int>(centre.y));
    release(static_cast<int>(centre.x), static_cast<int>(centre.y));
    frame();
  }

  void clickQuestion(const std::string& answer) {
    ASSERT_TRUE(window->question());
    clickIn(window->question()->ui, "question/" + answer);
  }

  // Clicks a widget of the open file dialog, after the two frames that
  // place its widgets.
  void clickDialog(const std::string& path) {
    ASSERT_TRUE(window->openDialog());
    frame();
    frame();
    clickIn(window->openDialog()->ui, path);
  }

  void chooseFromMenu(const std::string& entry) {
    click("menu/File");
    frame();
    click("menu/File/" + entry);
    drainQueue();
    frame();
    frame();
  }

  void TearDown() override {
    WindowTest::TearDown();
    workIn_.reset();
  }

  TempDir dir_;

 private:
  static std::unique_ptr<TempDir> scanDir_;
  std::unique_ptr<WorkIn> workIn_;
};

std::unique_ptr<TempDir> UnsavedMeshTest::scanDir_;

TEST_F(UnsavedMeshTest, QAsksOnceAndTheAnswerStaysOrQuits) {
  openWithMadeMesh();
  struct Case {
    const char* how;
    std::function<void()> answer;
    bool quits;
  };
  const Case cases[] = {
      {"Cancel", [&] { clickQuestion("Cancel"); }, false},
      {"Esc", [&] { key(27); }, false},
      {"C", [&] { key('c'); }, false},
      {"Discard", [&] { clickQuestion("Discard"); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    key('q');
    frame();
    frame();
    ASSERT_TRUE(window->question());
    EXPECT_EQ(window->question()->action, UnsavedQuestion::Action::Quit);
    EXPECT_FALSE(window->quitRequested());
    // While it asks nothing under it reacts: neither the view's keys nor
    // another Q.
    key('w');
    key('q');
    EXPECT_EQ(window->polygonMode(), 0);
    ASSERT_TRUE(window->question());
    c.answer();
    EXPECT_FALSE(window->question());
    EXPECT_EQ(window->quitRequested(), c.quits);
    EXPECT_EQ(window->meshUnsaved(), !c.quits);
  }
  EXPECT_EQ(out.str().find("catch"), std::string::npos) << out.str();
}

TEST_F(UnsavedMeshTest, SaveFromTheQuestionSavesTheMeshThenQuitsAndACancelledSaveStays) {
  openWithMadeMesh();
  chooseFromMenu("Quit");
  ASSERT_TRUE(window->question());
  clickQuestion("Save");
  ASSERT_TRUE(window->openDialog());
  EXPECT_EQ(window->openDialog()->purpose.title, "Save mesh");
  clickDialog("dialog/Cancel");
  EXPECT_FALSE(window->openDialog());
  EXPECT_FALSE(window->quitRequested());
  EXPECT_TRUE(window->meshUnsaved());

  key('q');
  frame();
  frame();
  clickQuestion("Save");
  clickDialog("dialog/path");
  specialKey(GLUT_KEY_END);
  frame();
  for (const char c : std::string("/kept.obj")) {
    key(static_cast<unsigned char>(c));
    frame();
  }
  clickDialog("dialog/OK");
  EXPECT_EQ(out.str().find("catch"), std::string::npos) << out.str();
  EXPECT_NE(readWholeFile(dir_.file("kept.obj")).find("\nf "), std::string::npos);
  EXPECT_FALSE(window->meshUnsaved());
  EXPECT_TRUE(window->quitRequested());
}

TEST_F(UnsavedMeshTest, LoadAndCaptureAskAndGoOnOnlyWhenDiscarded) {
  openWithMadeMesh();
  window->queueEvent(makeNamedEvent(EVENT_BUTTON, "Capture"));
  drainQueue();
  ASSERT_TRUE(window->question());
  EXPECT_EQ(window->question()->action, UnsavedQuestion::Action::Capture);
  key(27);
  drainQueue();
  EXPECT_FALSE(window->question());
  EXPECT_TRUE(window->events().queue.empty());  // no capture started

  chooseFromMenu("load intern format");
  ASSERT_TRUE(window->question());
  EXPECT_EQ(window->question()->action, UnsavedQuestion::Action::Load);
  EXPECT_FALSE(window->openDialog());
  clickQuestion("Discard");
  ASSERT_TRUE(window->openDialog());
  EXPECT_EQ(window->openDialog()->purpose.title, "Load a scan or model");
}

TEST_F(UnsavedMeshTest, ASavedMeshQuitsAtOnce) {
  openWithMadeMesh();
  chooseFromMenu("save mesh intern format");
  ASSERT_TRUE(window->openDialog());
  const_cast<FileDialog*>(window->openDialog())->path = dir_.file("result.ns");
  clickDialog("dialog/OK");
  ASSERT_TRUE(fs::exists(dir_.file("result.ns"))) << out.str();
  EXPECT_FALSE(window->meshUnsaved());
  key('q');
  EXPECT_FALSE(window->question());
  EXPECT_TRUE(window->quitRequested());
}

TEST_F(UnsavedMeshTest, ADebugRunQuitsAtOnceOverAnUnsavedMesh) {
  setDebugLevel(1);
  openWithMadeMesh();
  key('q');
  EXPECT_FALSE(window->question());
  EXPECT_TRUE(window->quitRequested());
}

// The window manager's close cannot be refused under GLUT: the mesh is
// kept beside the work instead, never over an existing file.
TEST_F(UnsavedMeshTest, ClosingTheWindowKeepsAnUnsavedMeshInAFreshFile) {
  openWithMadeMesh();
  writeWholeFile(dir_.file("quorel-unsaved.ns"), "older");
  window->onWindowClosed();
  EXPECT_EQ(readWholeFile(dir_.file("quorel-unsaved.ns")), "older");
  pnt kept;
  loadModel(kept, dir_.file("quorel-unsaved-2.ns").c_str());
  EXPECT_EQ(kept.child("meshes").rNsa().size(), window->meshView()->root.child("meshes").rNsa().size());
  EXPECT_NE(out.str().find("it is kept in " + dir_.file("quorel-unsaved-2.ns")), std::string::npos) << out.str();
  EXPECT_FALSE(window->meshUnsaved());
  window->onWindowClosed();  // saved now: nothing more is written
  EXPECT_FALSE(fs::exists(dir_.file("quorel-unsaved-3.ns")));
}

TEST_F(WindowTest, WithoutAMeshOrWithALoadedModelQQuitsAtOnce) {
  const TempDir dir;
  const float origin[3] = {0, 0, 0};
  saveModel(texturedSphere(8, 12, 20.0f, origin, 16), dir.file("sphere.ns"));
  for (const std::string& input : {std::string(), dir.file("sphere.ns")}) {
    SCOPED_TRACE(input);
    window.reset();
    appSettings().inputPath = input;
    open(builtinTree());
    drainQueue();
    EXPECT_EQ(window->meshView()->root.has("meshes"), !input.empty());
    key('q');
    EXPECT_FALSE(window->question());
    EXPECT_TRUE(window->quitRequested());
  }
}

}  // namespace

}  // namespace quorel
