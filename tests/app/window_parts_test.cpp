// The window's parts on their own, without a display: the scan's listener
// between the session and the window's events, and the 3-D view's camera.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/events/event_codes.h"
#include "app/status/status_model.h"
#include "app/status/status_texts.h"
#include "app/window/scan_control.h"
#include "app/window/scan_listener.h"
#include "app/window/window_view.h"

namespace quorel {
namespace {

// A window that records what the scan control asks of it.
class RecordingWindow : public ScanWindow {
 public:
  void queueEvent(const pnt& node) override { queued.push_back(node.child("eventType").rInt()); }
  void queueEvent(int32_t code) override { queued.push_back(code); }
  void dispatchEvent(const pnt& node) override { dispatched.push_back(node.child("eventType").rInt()); }
  void redisplay() override { ++redisplays; }
  void display() override {}
  void stepPreview() override {}
  void quit() override { quitAsked = true; }
  void screenshotThenQuit(const std::string&) override { quitAsked = true; }

  std::vector<int32_t> queued;
  std::vector<int32_t> dispatched;
  int redisplays = 0;
  bool quitAsked = false;
};

struct ScanParts {
  RecordingWindow window;
  int viewRedisplays = 0;
  WindowView view{[this] { ++viewRedisplays; }};
  StatusModel status;
  std::ostringstream out;
  ScanControl control{window, view, status, out};
  WindowScanListener listener{window, control};
};

struct StageEvent {
  ScanRequest request;
  int32_t code;
};

class StageEventTest : public testing::TestWithParam<StageEvent> {};

// The event a stage is queued as is the one the window hands back to that
// stage: a wrong pair would run another stage than the scan asked for.
TEST_P(StageEventTest, AQueuedStageComesBackAsTheSameStage) {
  ScanParts parts;
  parts.listener.queueStage(GetParam().request);
  ASSERT_EQ(parts.window.queued, std::vector<int32_t>{GetParam().code});
  EXPECT_EQ(scanRequestOfEvent(GetParam().code), GetParam().request);
  EXPECT_TRUE(parts.window.dispatched.empty());
}

INSTANTIATE_TEST_SUITE_P(EveryRequest, StageEventTest,
                         testing::Values(StageEvent{ScanRequest::Feed, EVENT_CONT},
                                         StageEvent{ScanRequest::Build, EVENT_BP},
                                         StageEvent{ScanRequest::BuildStep, EVENT_BP_STEP},
                                         StageEvent{ScanRequest::Mesh, EVENT_MM},
                                         StageEvent{ScanRequest::MeshStep, EVENT_MM_STEP}));

TEST(WindowScanListener, ARedrawIsHandledAtOnceNotQueued) {
  ScanParts parts;
  parts.listener.redraw();
  EXPECT_EQ(parts.window.dispatched, std::vector<int32_t>{EVENT_DISPLAY});
  EXPECT_TRUE(parts.window.queued.empty());
}

// The end of a stage reaches the scan control through the listener: the
// status line and the terminal say why nothing was built.
TEST(WindowScanListener, AVolumeNotBuiltIsShownAndWrittenOnce) {
  ScanParts parts;
  parts.listener.stageEnded(ScanStage::Volume, false);
  EXPECT_TRUE(parts.status.isError());
  EXPECT_EQ(parts.status.text(), kNothingToBuildText);
  EXPECT_EQ(parts.out.str(), parts.status.text() + "\n");
  EXPECT_GT(parts.window.redisplays, 0);
  EXPECT_FALSE(parts.window.quitAsked);  // only a scripted scan ends on it
}

TEST(ScanControl, WithoutASessionNothingRunsAndStopWaitsForNothing) {
  ScanParts parts;
  EXPECT_FALSE(parts.control.sourceRunning());
  EXPECT_FALSE(parts.control.cancelScanJob());
  parts.control.stop();
  EXPECT_FALSE(parts.control.stopRequested());  // a stop left waiting would cut the next stream
  EXPECT_EQ(parts.control.limitFrameIndex(7.0f), 7.0f);
}

// Home without a mesh gives back the view the window opened with, whatever
// the trackball and the zoom did since.
TEST(WindowView, HomeWithoutAMeshUndoesADragAndTheZoom) {
  int redisplays = 0;
  WindowView view([&] { ++redisplays; });
  view.reshape(400, 300);
  const ViewTransform start = view.settings().transform;
  view.zoomView(2.0f);
  view.trackballMouse(1, 0, true, 100, 100);
  view.trackballMotion(220, 160);
  view.trackballMouse(1, 0, false, 220, 160);
  ASSERT_NE(view.settings().transform.rotation[3], start.rotation[3]);  // the drag turned the view
  view.resetView();
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(view.settings().transform.rotation[i], start.rotation[i]);
  EXPECT_EQ(view.settings().transform.translation, start.translation);
  EXPECT_EQ(view.settings().transform.dolly, start.dolly);
  EXPECT_EQ(view.settings().zoom, 1.0f);
  EXPECT_FALSE(view.meshShown());
  EXPECT_GT(redisplays, 0);
}

}  // namespace
}  // namespace quorel
