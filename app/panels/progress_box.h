#pragma once
// The box of a long job that runs in steps (the volume build): its caption,
// a progress bar and a Cancel button, centred near the bottom of the window
// above the status strip. Drawn in the window's widget pass, on top of the
// panels.

#include <cstdint>
#include <string_view>

namespace quorel {

class UiContext;

// Height of the strip kept free at the bottom of the window (the status
// line), pixels.
inline constexpr float kStatusStripHeight = 24.0f;

// Draws the box in the open pass of `ui` over a window of width x height
// pixels; answers whether Cancel was clicked. Its widgets are recorded
// under "progress/bar" and "progress/cancel".
bool drawProgressBox(UiContext& ui, int32_t width, int32_t height, std::string_view caption, float fraction);

}  // namespace quorel
