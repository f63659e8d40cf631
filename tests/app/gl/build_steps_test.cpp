// The window during a volume build and a mesh pass: each advances a few
// frames or pieces per idle step with its progress box, keys and widgets are
// answered between the steps, Cancel (or Esc) keeps the volume and the mesh
// that were there, and actions that would conflict are refused or cancel it.

#include <GL/freeglut.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/app_settings.h"
#include "app/events/event_codes.h"
#include "app/events/event_node.h"
#include "app/ui/ui_context.h"
#include "mesh/view/mesh_view.h"
#include "quorel/gpu_util.h"
#include "quorel/settings.h"
#include "quorel/texture_stack.h"
#include "scan/pipeline/image_storage.h"
#include "support/intern_records.h"
#include "support/temp_dir.h"
#include "tools/run_tool.h"
#include "window_fixture.h"

namespace quorel {

namespace {

class BuildInTheWindow : public WindowTest {
 protected:
  // One small scan for the suite: 36 frames of the sphere.
  static void SetUpTestSuite() {
    dir_ = std::make_unique<TempDir>();
    scanMade_ = runTool(*dir_, "synth -frames 36 " + dir_->file("scan.ns")).status == 0;
  }
  static void TearDownTestSuite() { dir_.reset(); }

  // The window reading the scan, with the mesh threshold of a small scan.
  // `carving`: the carving by the page's grey, the longest mesh pass there
  // is, so that its steps have pieces enough to be paced.
  void openOnScan(bool carving = false) {
    ASSERT_TRUE(scanMade_);
    appSettings().inputPath = dir_->file("scan.ns");
    pnt config = builtinTree();
    config.child("mesh").child("mesh_thresh").child("value").rFloat() = 62;
    if (carving) config.child("mesh").addNameSpace("mesh_carve", cNameSpace()).addFloat("value", 2.0f);
    open(config);
  }

  ImageStorage& storage() { return const_cast<ScanSession*>(window->session())->storage(); }
  bool building() { return window->session()->building(); }

  bool makingMesh() { return window->session()->makingMesh(); }

  // Handles queued events until a volume build runs (the stream is read),
  // or a mesh pass.
  void handleUntilBuilding() { handleUntil([this] { return building(); }); }
  void handleUntilMeshing() { handleUntil([this] { return makingMesh(); }); }
  void handleUntil(const std::function<bool()>& running) {
    for (int i = 0; i < 1000 && !running(); ++i) ASSERT_TRUE(window->handleQueuedEvent()) << out.str();
    ASSERT_TRUE(running());
  }

  // Handles the job's steps while it runs: each does between 1 and `most`
  // of the work `done` counts; `between` runs after the second. Answers the
  // steps.
  int stepThrough(const std::function<bool()>& running, const std::function<int32_t()>& done, int32_t most,
                  const std::function<void()>& between) {
    int steps = 0;
    while (running()) {
      const int32_t before = done();
      if (!window->handleQueuedEvent()) {
        ADD_FAILURE() << "the job runs with no step queued";
        break;
      }
      ++steps;
      if (!running()) break;
      EXPECT_GE(done() - before, 1);
      EXPECT_LE(done() - before, most);
      if (steps == 2) between();
    }
    return steps;
  }

  // A frame with the job's box, then Cancel (or Esc), and the queue drained.
  void cancelJob(bool byEscape) {
    frame();
    if (byEscape)
      key(27);
    else
      click("progress/cancel");
    drainQueue();
    EXPECT_FALSE(window->stopRequested()) << "no stop is left for the next stream";
  }

  std::vector<uint8_t> volumeBytes() {
    TextureStack& volume = storage().volume().slices();
    std::vector<float> values(volume.floatsPerSlot());
    std::vector<uint8_t> bytes;
    for (int32_t j = 0; j < volume.count(); ++j) {
      volume.read(values, j);
      const auto* raw = reinterpret_cast<const uint8_t*>(values.data());
      bytes.insert(bytes.end(), raw, raw + values.size() * sizeof(float));
    }
    getGPU()->unsetTarget();
    return bytes;
  }

  static inline std::unique_ptr<TempDir> dir_;
  static inline bool scanMade_ = false;
};

// F1 during the build shows the help on the next frame, with the build
// still under way; a step never back-projects more than its pacing allows,
// and the panels answer between the steps.
TEST_F(BuildInTheWindow, KeysAndWidgetsAreAnsweredBetweenTheSteps) {
  openOnScan();
  handleUntilBuilding();
  const int32_t total = storage().buildFrameCount();
  ASSERT_GT(total, 20);
  const int steps = stepThrough([this] { return building(); }, [this] { return storage().buildFramesDone(); },
                                BuildPacing{}.maxFrames, [this] {
      specialKey(GLUT_KEY_F1);
      EXPECT_TRUE(window->helpShown());
      frame();
      EXPECT_FALSE(window->ui()->widgetBox("panel/capture/Capture").has_value()) << "the help replaces the panels";
      EXPECT_TRUE(window->ui()->widgetBox("progress/bar").has_value()) << "the build's box stays";
      key('a');  // hides the help
      frame();
      click("menu/File");
      EXPECT_EQ(window->openMenu(), 1) << "the menu opens during the build";
      click("menu/File");
      EXPECT_TRUE(building());
  });
  EXPECT_GE(steps, 2);
  drainQueue();
  EXPECT_TRUE(!storage().result().empty()) << out.str();
  frame();
  EXPECT_FALSE(window->ui()->widgetBox("progress/bar").has_value()) << "the box goes with the build";
}

// Cancel and Esc end the build at once: the volume, its cube and the mesh
// stay those of the build before; no mesh pass follows.
TEST_F(BuildInTheWindow, CancelKeepsTheVolumeAndTheMesh) {
  openOnScan();
  drainQueue();
  const std::shared_ptr<const TriangleMesh> result = storage().sharedResult();
  ASSERT_FALSE(result->empty()) << out.str();
  const std::vector<uint8_t> volume = volumeBytes();
  const pnt shown = window->meshView()->root;

  for (const bool byEscape : {false, true}) {
    SCOPED_TRACE(byEscape);
    // A new cube size: the new volume would differ.
    getRoot().child("image").child("cube_size").child("value").rFloat() = 8.0f;
    pnt slider = makeNamedEvent(EVENT_SLIDER, "cube_size");
    addValueField(slider, 8.0f);
    window->dispatchEvent(slider);
    click("panel/image/bp");
    handleUntilBuilding();
    ASSERT_TRUE(window->handleQueuedEvent());  // a step
    ASSERT_TRUE(building());
    cancelJob(byEscape);
    EXPECT_FALSE(building());
    EXPECT_EQ(window->status().line(), "Volume build cancelled: the volume and the mesh stay as they were")
        << "the box and the percentage go with the build";
    EXPECT_EQ(storage().volumeCube().sizeX, 6.5f);
    EXPECT_TRUE(volumeBytes() == volume);
    EXPECT_TRUE((storage().sharedResult() == result));
    EXPECT_TRUE(window->meshView()->root.sameHolder(shown));
  }
  EXPECT_NE(out.str().find("volume build cancelled"), std::string::npos) << out.str();
}

// A build asked for while the mesh fills the view shows the frames it works
// on: the camera view comes back with the build's first step and stays
// until its mesh is shown.
TEST_F(BuildInTheWindow, TheBuildShowsTheFramesItWorksOn) {
  openOnScan();
  drainQueue();
  ASSERT_TRUE(!storage().result().empty()) << out.str();
  ASSERT_FALSE(window->view().cameraView) << "the made mesh fills the view";
  click("panel/image/bp");
  handleUntilBuilding();
  EXPECT_TRUE(window->view().cameraView);
  drainQueue();
  EXPECT_FALSE(window->view().cameraView) << "the new mesh fills the view again";
}

// During a build, a second build and a mesh pass are refused with a
// message (the build goes on and makes its mesh); a capture cancels it.
TEST_F(BuildInTheWindow, ConflictingActionsAreRefusedOrCancelTheBuild) {
  openOnScan();
  handleUntilBuilding();
  key(13);  // Enter: make the mesh
  EXPECT_NE(out.str().find("A volume build is running: its mesh is made when it ends"), std::string::npos)
      << out.str();
  click("panel/image/bp");
  drainQueue();  // the refused build, then the build to its end and its mesh
  EXPECT_NE(out.str().find("A volume build is running: wait for it, or Cancel it first"), std::string::npos)
      << out.str();
  EXPECT_TRUE(!storage().result().empty()) << out.str();

  const std::shared_ptr<const TriangleMesh> result = storage().sharedResult();
  click("panel/image/bp");
  handleUntilBuilding();
  ::setenv("QUOREL_CAPTURE_FORMAT", "lavfi", 1);
  ::setenv("QUOREL_CAPTURE_DEVICE", "nosuchsource", 1);
  click("panel/capture/Capture");
  // A step, the button, a step, the capture; the mesh made above was not
  // saved, so the capture asks first and is told to discard it.
  for (int i = 0; i < 6 && building(); ++i) {
    if (window->question()) {
      key('d');
    } else {
      ASSERT_TRUE(window->handleQueuedEvent());
    }
  }
  ::unsetenv("QUOREL_CAPTURE_FORMAT");
  ::unsetenv("QUOREL_CAPTURE_DEVICE");
  EXPECT_FALSE(building());
  EXPECT_NE(out.str().find("volume build cancelled"), std::string::npos) << out.str();
  drainQueue();
  EXPECT_TRUE((storage().sharedResult() == result)) << "no mesh pass followed";
}

// F1 during the mesh pass shows the help on the next frame, with the pass
// still under way and its percentage on the status line; a step never does
// more pieces than its pacing allows.
TEST_F(BuildInTheWindow, KeysAreAnsweredBetweenTheStepsOfTheMeshPass) {
  openOnScan(true);
  handleUntilMeshing();
  const int steps = stepThrough([this] { return makingMesh(); }, [this] { return storage().meshPiecesDone(); },
                                BuildPacing{}.maxMeshPieces, [this] {
      specialKey(GLUT_KEY_F1);
      EXPECT_TRUE(window->helpShown());
      frame();
      EXPECT_TRUE(window->ui()->widgetBox("progress/bar").has_value()) << "the pass's box stays";
      const std::string line = window->status().line();
      EXPECT_EQ(line.rfind("Making mesh...", 0), 0u) << line;
      EXPECT_NE(line.find(" %"), std::string::npos) << line;
      key('a');  // hides the help
      frame();
      EXPECT_TRUE(makingMesh());
  });
  EXPECT_GE(steps, 10);
  drainQueue();
  EXPECT_TRUE(!storage().result().empty()) << out.str();
  frame();
  EXPECT_FALSE(window->ui()->widgetBox("progress/bar").has_value()) << "the box goes with the pass";
}

// Cancel and Esc end the mesh pass at once: the result and the shown mesh
// stay those made before.
TEST_F(BuildInTheWindow, CancelKeepsTheMeshMadeBefore) {
  openOnScan();
  drainQueue();
  const std::shared_ptr<const TriangleMesh> result = storage().sharedResult();
  ASSERT_FALSE(result->empty()) << out.str();
  const pnt shown = window->meshView()->root;
  for (const bool byEscape : {false, true}) {
    SCOPED_TRACE(byEscape);
    click("panel/mesh/Make");
    handleUntilMeshing();
    ASSERT_TRUE(window->handleQueuedEvent());  // a step
    ASSERT_TRUE(makingMesh());
    cancelJob(byEscape);
    EXPECT_FALSE(makingMesh());
    EXPECT_EQ(window->status().line(), "Mesh pass cancelled: the mesh stays as it was");
    EXPECT_TRUE((storage().sharedResult() == result));
    EXPECT_TRUE(window->meshView()->root.sameHolder(shown));
  }
  EXPECT_NE(out.str().find("mesh pass cancelled"), std::string::npos) << out.str();
}

// During a mesh pass, a volume build and a second pass are refused with a
// message, and the pass goes on to its mesh.
TEST_F(BuildInTheWindow, ABuildOrAnotherPassIsRefusedDuringTheMeshPass) {
  openOnScan();
  drainQueue();
  const std::shared_ptr<const TriangleMesh> result = storage().sharedResult();
  click("panel/mesh/Make");
  handleUntilMeshing();
  key(13);  // Enter: make the mesh
  click("panel/image/bp");
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(window->handleQueuedEvent());
  const std::string refusal = "The mesh is being made: wait for it, or Cancel it first";
  const std::string said = out.str();
  const std::size_t first = said.find(refusal);
  ASSERT_NE(first, std::string::npos) << said;
  EXPECT_NE(said.find(refusal, first + 1), std::string::npos) << said;
  EXPECT_TRUE(makingMesh());
  EXPECT_FALSE(building());
  drainQueue();
  EXPECT_FALSE((storage().sharedResult() == result)) << "the pass made its mesh";
  EXPECT_TRUE(!storage().result().empty());
}

// The bytes of array `key` of the first mesh of a saved result tree.
std::string meshArray(const std::string& path, const char* key) {
  const std::vector<pnt> records = readInternRecords(path);
  if (records.size() != 1) return "not one record";
  const cArray& a = records[0].child("meshes").item(0).child(key).rCa();
  return std::string(static_cast<const char*>(a.data()), static_cast<std::size_t>(a.byteSize()));
}

// A scripted scan in the window saves the mesh and texture the tool makes
// of the same stream, byte for byte (the window's tree also carries the
// view's keys).
TEST_F(BuildInTheWindow, AScriptedScanSavesTheMeshOfTheTool) {
  ASSERT_TRUE(scanMade_);
  const ToolRun tool =
      runTool(*dir_, "scan --mesh-thresh 62 " + dir_->file("scan.ns") + " " + dir_->file("tool.ns"));
  ASSERT_EQ(tool.status, 0) << tool.err;
  ::setenv("QUOREL_FINISH_SCAN", dir_->file("window.ns").c_str(), 1);
  openOnScan();
  ::unsetenv("QUOREL_FINISH_SCAN");
  drainQueue();
  frame();  // the frame that shows the mesh ends the scripted scan
  ASSERT_TRUE(window->quitRequested()) << out.str();
  for (const char* key : {"vert", "verti", "textc", "texture"}) {
    const std::string saved = meshArray(dir_->file("window.ns"), key);
    EXPECT_GT(saved.size(), 1000u) << key;
    EXPECT_TRUE(saved == meshArray(dir_->file("tool.ns"), key)) << key;
  }
}

}  // namespace

}  // namespace quorel
