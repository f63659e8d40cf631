#pragma once
// What the window draws over its scene for the user (window pixels, with
// the GL context current; each call sets the state it needs and leaves no
// texture, blending or depth test on):
//   the status line, a strip across the bottom of the window;
//   the start screen, a few lines on how to scan, while nothing is loaded;
//   the coverage ring of the angle bins while frames stream in.

#include <array>
#include <cstdint>
#include <string_view>

#include "app/status/coverage_ring.h"
#include "app/status/status_model.h"

namespace quorel {

// The strip's height, pixels.
inline constexpr int32_t kStatusStripHeight = 26;

struct Rgb {
  uint8_t r, g, b;
};
// Colours the user tells apart (and tests count).
inline constexpr Rgb kStatusColour{38, 38, 44};        // the strip
inline constexpr Rgb kStatusErrorColour{150, 24, 24};  // the strip of a failure
inline constexpr Rgb kStatusDoneColour{40, 84, 140};   // the part of a phase done
inline constexpr Rgb kStartScreenColour{14, 18, 28};   // the box of the start screen: dark, the view is empty
inline constexpr Rgb kRingEmptyColour{90, 90, 90};     // a bin without a frame
inline constexpr Rgb kRingPartialColour{40, 170, 70};  // a bin with some frames
inline constexpr Rgb kRingFullColour{150, 235, 160};   // a full bin
inline constexpr Rgb kRingCameraColour{255, 255, 255};  // where the camera is now

// The start screen's lines, top first.
inline constexpr std::array<std::string_view, 6> kStartScreenLines = {
    "To scan an object:",
    "1. Print the page: File > \"make page, Letter (PDF, SVG, PNG)\" or A4; print it at 100 %.",
    "2. Stand the object on the middle of the printed page.",
    "3. Press \"Start Capture\" with the camera looking down at the page at about 45 degrees",
    "    (or open a saved scan: quorel -in FILE, or File > \"load intern format\").",
    "4. Turn the page slowly once around, until the ring at the bottom left has no grey gap left.",
};

// Drawing in window pixels with y up, with nothing on that the scene or
// the widgets left on (texture, depth or scissor test, lighting, blending,
// line or point polygons).
void beginOverlay(int32_t width, int32_t height);

// The status line across the bottom of a width x height window: the line
// in white on the strip, the part of a phase done in its own colour, a
// failure on the error colour. Nothing for an empty line.
void drawStatusStrip(const StatusModel& status, int32_t width, int32_t height);
// The start screen's lines on a box in the middle of the window.
void drawStartScreen(int32_t width, int32_t height);
// The ring's segments coloured by their fill, the camera's bin marked.
void drawCoverageRing(const CoverageRing& coverage, const RingPlacement& ring, int32_t width, int32_t height);

}  // namespace quorel
