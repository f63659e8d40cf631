// The camera view and the volume display, drawn into a float render target
// and judged by pixel counts.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "quorel/chain.h"
#include "quorel/settings.h"
#include "quorel/texture_stack.h"
#include "scan/store_fixture.h"
#include "support/thrown.h"

namespace quorel {

namespace {

constexpr int32_t kViewWidth = 128, kViewHeight = 96;

class CameraView : public StoreTest {
 protected:
  // Runs `draw` into a fresh RGBA float target of the view's size and
  // returns its pixels (bottom row first, four floats each).
  template <class Draw>
  std::vector<float> drawn(Draw draw) {
    TextureStack target(kViewWidth, kViewHeight, 1, kTexF4x32);
    clearSlotsToZero(target, 0, 1);
    target.swap(0);  // the cleared texture is the target again
    storage_->setViewSize(kViewWidth, kViewHeight);
    getGPU()->setProgram(nullptr);  // read-backs leave the copy program bound
    draw();
    target.swap(0);
    std::vector<float> pixels(target.floatsPerSlot());
    target.read(pixels, 0);
    getGPU()->unsetTarget();
    resetGPGPUState();
    return pixels;
  }

  // Shows one frame: the header, then the frame uploaded as a pump's fourth.
  void showFrame(const pnt& header, const pnt& frame) {
    storage_->onEvent(header);
    storage_->showNextFrame();
    storage_->onEvent(frame);
  }
};

int countPixels(const std::vector<float>& rgba, float r, float g, float b, float tolerance) {
  int n = 0;
  for (std::size_t i = 0; i + 3 < rgba.size(); i += 4)
    n += std::fabs(rgba[i] - r) < tolerance && std::fabs(rgba[i + 1] - g) < tolerance &&
                 std::fabs(rgba[i + 2] - b) < tolerance
             ? 1
             : 0;
  return n;
}

TEST_F(CameraView, AGreyFrameFillsTheViewAtItsLevel) {
  // 64 x 48 frames in a 128 x 96 window: every frame texel covers 2 x 2
  // pixels. Sample 32768 + 200 shows as (200 / 65535 - 128 / 65535) x
  // 65535 / 256 + 0.5 = 0.78125.
  showFrame(lumaHeader(64, 48), frameWith(64, 48, detectionOf(orbitCamera(0, 64, 48)), 32768 + 200));
  ASSERT_EQ(storage_->storedFrames(), 1);
  const std::vector<float> pixels = drawn([&] { storage_->paint(); });
  const int total = kViewWidth * kViewHeight;
  // The pose cube's wire lines cross the frame; everything else is the frame.
  EXPECT_GT(countPixels(pixels, 0.78125f, 0.78125f, 0.78125f, 0.01f), total * 9 / 10);
  EXPECT_LT(countPixels(pixels, 0.78125f, 0.78125f, 0.78125f, 0.01f), total);
}

TEST_F(CameraView, YuyvFramesShowInColourFromTheirPairs) {
  pnt header = lumaHeader(64, 48);
  header.addString("VideoFormat", "YUYV16");
  pnt frame = frameWith(64, 48, pnt());
  uint16_t* samples = frame.child("data").rCa().as<uint16_t>();
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x)  // left half white (Y 235), right half black (Y 16), no colour (U = V = 128)
      samples[y * 64 + x] = static_cast<uint16_t>((x < 32 ? 235 : 16) | 128 << 8);
  showFrame(header, frame);
  const std::vector<float> pixels = drawn([&] { storage_->paint(); });
  // Window column c shows texel trunc((c + 0.5) / 2 - 0.5): texel 0 spans
  // three columns, so the 32 white texels cover 65 columns.
  EXPECT_EQ(countPixels(pixels, 1.0f, 1.0f, 1.0f, 0.02f), 65 * kViewHeight);
  EXPECT_EQ(countPixels(pixels, 0.0f, 0.0f, 0.0f, 0.02f), 63 * kViewHeight);
}

TEST_F(CameraView, TheVolumeIsAWireBoxWithoutDebugging) {
  storage_->onEvent(lumaHeader(64, 48));
  storage_->onEvent(frameWith(64, 48, detectionOf(orbitCamera(0, 64, 48))));
  ASSERT_TRUE(storage_->busy());
  const auto drawVolume = [&] {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-8, 8, -6, 6, -10, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glRotatef(30, 1, 1, 0);
    glDisable(GL_TEXTURE_RECTANGLE_ARB);  // the scene draws its boxes untextured
    glColor3f(1, 1, 1);
    storage_->drawVolume();
  };
  EXPECT_EQ(countPixels(drawn(drawVolume), 1, 1, 1, 0.01f), 0);  // not while a stream runs
  storage_->onEvent(makeMessage(0x1004));
  const int box = countPixels(drawn(drawVolume), 1, 1, 1, 0.01f);
  EXPECT_GT(box, 100);                                 // twelve edges of about 6.5 / 16 of the view
  EXPECT_LT(box, kViewWidth * kViewHeight / 5);         // lines, not faces
}

// The built-in configuration has no "scale" and "offset" for the slices:
// at a debug level the window then draws the volume and the overlay
// without them instead of failing every frame.
TEST_F(CameraView, WithoutSliceSettingsDebugDrawingLeavesTheSlicesOut) {
  ScanSettings withoutSlices = storage_->settings();
  withoutSlices.slices.reset();
  storage_->setSettings(withoutSlices);
  storage_->setDebugFolder(dir_.path());  // the build's "res.ns" lands there
  setDebugLevel(1);
  storage_->onEvent(lumaHeader(64, 48));
  storage_->onEvent(frameWith(64, 48, detectionOf(orbitCamera(0, 64, 48))));
  storage_->onEvent(makeMessage(0x1004));
  storage_->buildVolume();
  storage_->setViewSize(kViewWidth, kViewHeight);
  EXPECT_EQ(thrown([&] { storage_->drawVolume(); }), "<nothing thrown>");
  EXPECT_EQ(thrown([&] { storage_->drawOverlay(0); }), "<nothing thrown>");
  setDebugLevel(0);
}

}  // namespace

}  // namespace quorel
