// The live preview in the window: while a saved stream is read, the hull
// the frames carve shows in its inset, turned with the 3-D view, and
// shrinks as frames come; the "preview" check box turns it off and on.
// Pixels are counted by colour, never compared with a stored image.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/status/preview_inset.h"
#include "app/status/status_overlay.h"
#include "quorel/settings.h"
#include "scan/preview/preview_feed.h"
#include "scan/pipeline/image_storage.h"
#include "support/temp_dir.h"
#include "window_fixture.h"

namespace quorel {

namespace {

class PreviewTest : public WindowTest {
 protected:
  void openWithScan(pnt config) { openWithSynthScan(dir, 36, std::move(config)); }
  int storedFrames() const { return window->session()->storage().storedFrames(); }
  const PreviewHull* hull() const { return window->preview()->hull(); }
  // Pixels within the inset whose colour lies between the loose and the
  // settled colour's hues (lit faces of the hull): red above blue.
  int hullPixels() {
    const std::optional<InsetPlacement> at = previewPlacement(window->width(), window->height(), kStatusStripHeight);
    if (!at) return -1;
    frame();
    const std::vector<uint8_t> rgb = readFrame();
    int n = 0;
    for (int y = at->y; y < at->y + at->side; ++y)
      for (int x = at->x; x < at->x + at->side; ++x) {
        const uint8_t* p = &rgb[(static_cast<std::size_t>(y) * window->width() + static_cast<std::size_t>(x)) * 3];
        // The faces are lit shades of orange to pale blue; the box behind
        // them and the camera frame through it are dark or grey.
        const int spread = std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]});
        n += spread > 40 && p[0] + p[1] + p[2] > 200 ? 1 : 0;
      }
    return n;
  }
  // Idle turns until `done` holds or a minute has passed: the preview works
  // within a share of the wall time, so on a loaded machine it needs more
  // turns than on a quiet one.
  template <class Done>
  void idleUntil(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!done() && std::chrono::steady_clock::now() < deadline) window->idleCallback();
  }
  void setPreviewBox(int32_t value) {
    getRoot().child("capture").child("preview").child("value").rInt() = value;
  }

  TempDir dir;
};

TEST_F(PreviewTest, TheHullFormsWhileTheStreamIsReadAndShrinks) {
  openWithScan(smallScanConfig());
  ASSERT_TRUE(handleUntil([&] { return storedFrames() >= 8; })) << out.str();
  // The idle loop carves as its share of the time allows; it takes two
  // frames to carve a voxel.
  idleUntil([&] { return hull() != nullptr && hull()->frames() >= kPreviewVotes; });
  ASSERT_NE(hull(), nullptr);
  ASSERT_GE(hull()->frames(), kPreviewVotes);
  EXPECT_TRUE(window->previewShown());
  const int64_t early = hull()->occupiedCount();
  EXPECT_LT(early, int64_t{kPreviewSide} * kPreviewSide * kPreviewSide);
  EXPECT_GT(hullPixels(), 500);

  drainQueue();  // the rest of the stream, the build and the mesh
  idleUntil([&] { return window->preview()->waiting() == 0; });
  EXPECT_EQ(window->preview()->waiting(), 0u);
  EXPECT_EQ(hull()->frames(), storedFrames());
  EXPECT_LT(hull()->occupiedCount(), early);
  // The mesh is on view alone: the preview has done its work.
  EXPECT_FALSE(window->previewShown());
}

TEST_F(PreviewTest, TurnsWithTheView) {
  // A long stream, so that the preview has carved its frames well before
  // the mesh that ends it is made, however fast the machine reads.
  openWithSynthScan(dir, 200, smallScanConfig());
  ASSERT_TRUE(handleUntil([&] { return storedFrames() >= 12; })) << out.str();
  idleUntil([&] { return hull() != nullptr && hull()->frames() >= 4; });
  ASSERT_TRUE(window->previewShown());
  const std::optional<InsetPlacement> at = previewPlacement(window->width(), window->height(), kStatusStripHeight);
  ASSERT_TRUE(at.has_value());
  const auto insetOf = [&] {
    frame();
    const std::vector<uint8_t> rgb = readFrame();
    std::vector<uint8_t> inset;
    for (int y = at->y; y < at->y + at->side; ++y) {
      const auto row = rgb.begin() + (static_cast<std::ptrdiff_t>(y) * window->width() + at->x) * 3;
      inset.insert(inset.end(), row, row + at->side * 3);
    }
    return inset;
  };
  const std::vector<uint8_t> before = insetOf();
  EXPECT_EQ(insetOf(), before);  // the same hull and view draw the same
  // A left drag across the scene turns the 3-D view, and the preview with it.
  press(400, 400);
  drag(520, 430);
  release(520, 430);
  // The inset is drawn anew within the preview's share of the time: on a
  // busy machine a few window frames may show the kept picture first. Only
  // frames are drawn here, so the hull itself stays as it was.
  int changed = 0;
  for (int attempt = 0; attempt < 100 && changed <= 1000; ++attempt) {
    if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const std::vector<uint8_t> after = insetOf();
    changed = 0;
    for (std::size_t i = 0; i < after.size(); ++i) changed += after[i] != before[i] ? 1 : 0;
  }
  EXPECT_GT(changed, 1000);
}

TEST_F(PreviewTest, TheCheckBoxTurnsItOffAndOnAgain) {
  openWithScan(smallScanConfig());
  ASSERT_TRUE(handleUntil([&] { return storedFrames() >= 8; })) << out.str();
  setPreviewBox(0);
  window->idleCallback();
  EXPECT_EQ(hull(), nullptr);
  EXPECT_FALSE(window->previewShown());
  EXPECT_EQ(hullPixels(), 0);
  // Frames stored while off are not taken.
  ASSERT_TRUE(handleUntil([&] { return storedFrames() >= 16; })) << out.str();
  EXPECT_EQ(window->preview()->waiting(), 0u);
  // On again: it starts from every frame stored so far.
  setPreviewBox(1);
  window->idleCallback();
  ASSERT_NE(hull(), nullptr);
  EXPECT_EQ(static_cast<int>(window->preview()->waiting()) + hull()->frames(), storedFrames());
}

}  // namespace

}  // namespace quorel
