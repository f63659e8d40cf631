#pragma once
// What the scan asks of the window, turned into the window's events: a
// stage queued as its event ("EVENT_CONT", "EVENT_BP", "EVENT_BP_STEP",
// "EVENT_MM", "EVENT_MM_STEP"), a redraw handled at once ("EVENT_DISPLAY"),
// the frame slider moved to the frame just read, and the end of a stage
// given to the scan control.

#include <cstdint>

#include "scan/pipeline/scan_session.h"

namespace quorel {

class ScanControl;
class ScanWindow;

// The frame slider "image"/"image" of the configuration: whether it
// exists (a configuration without it has nothing to move), and its `key`
// ("value", "max"), which must exist.
bool hasFrameSlider();
float& frameSliderKey(const char* key);

// The stage of the scan the window's event `code` stands for; `code` must
// be one of the stage events above.
ScanRequest scanRequestOfEvent(int32_t code);

class WindowScanListener : public ScanListener {
 public:
  // Both must outlive the listener.
  WindowScanListener(ScanWindow& window, ScanControl& control) : window_(window), control_(control) {}
  void queueStage(ScanRequest request) override;
  void redraw() override;
  // "image"/"image"/"value" of the configuration := index (when it exists).
  void showFrameIndex(int32_t index) override;
  void stageEnded(ScanStage stage, bool done) override;

 private:
  ScanWindow& window_;
  ScanControl& control_;
};

}  // namespace quorel
