// The scan's requests as the window's events, and back.
#include "app/window/scan_listener.h"

#include <cassert>
#include <utility>

#include "app/events/event_codes.h"
#include "app/events/event_node.h"
#include "app/window/scan_control.h"
#include "quorel/settings.h"

namespace quorel {

namespace {

// The window's event for each stage the scan asks for, and back.
constexpr std::pair<ScanRequest, int32_t> kStageEvents[] = {
    {ScanRequest::Feed, EVENT_CONT}, {ScanRequest::Build, EVENT_BP},         {ScanRequest::BuildStep, EVENT_BP_STEP},
    {ScanRequest::Mesh, EVENT_MM},   {ScanRequest::MeshStep, EVENT_MM_STEP},
};

// Searches kStageEvents in order; a request missing from the table fails the assert in a debug
// build, and otherwise returns EVENT_DISPLAY, so queueStage would queue a redraw.
int32_t eventOfStage(ScanRequest request) {
  for (const auto& [stage, code] : kStageEvents)
    if (stage == request) return code;
  assert(false && "a scan request without an event");
  return EVENT_DISPLAY;
}

}  // namespace

// Both levels are checked, so callers may use frameSliderKey only after this is true.
bool hasFrameSlider() { return getRoot().has("image") && getRoot().child("image").has("image"); }

float& frameSliderKey(const char* key) { return getRoot().child("image").child("image").child(key).rFloat(); }

// The inverse lookup of the same table: a code with no entry fails the assert, and otherwise falls
// back to ScanRequest::Feed.
ScanRequest scanRequestOfEvent(int32_t code) {
  for (const auto& [stage, event] : kStageEvents)
    if (event == code) return stage;
  assert(false && "an event that is no scan stage");
  return ScanRequest::Feed;
}

void WindowScanListener::queueStage(ScanRequest request) { window_.queueEvent(eventOfStage(request)); }

// Dispatched at once, not queued, so the redraw happens before this returns.
void WindowScanListener::redraw() { window_.dispatchEvent(makeEvent(EVENT_DISPLAY)); }

void WindowScanListener::showFrameIndex(int32_t index) {
  if (hasFrameSlider()) frameSliderKey("value") = static_cast<float>(index);
}

// The window's scan control decides what the end of the stage shows.
void WindowScanListener::stageEnded(ScanStage stage, bool done) { control_.onScanStageEnded(stage, done); }

}  // namespace quorel
