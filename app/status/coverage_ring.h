#pragma once
// The coverage ring: the 256 angle bins of the running stream drawn as a
// ring of segments in the camera view, so that the user sees from which
// sides the object was seen and where to keep turning the page.
//
// Segment b covers the camera azimuths of bin b (cube_geometry.h): bin 0
// at the top, the bins following clockwise, each 360 / 256 degrees wide.
// Window pixels, y up (GL's window coordinates).

#include <array>
#include <cstdint>
#include <optional>

#include <Imath/ImathVec.h>

#include "scan/frames/cube_geometry.h"

namespace quorel {

enum class BinFill { Empty, Partial, Full };

struct CoverageRing {
  std::array<int32_t, kAngleBinCount> frames{};  // frames stored in each bin
  int32_t currentBin = -1;                       // bin of the frame on view; -1 none
};

// The ring of the store's bins; `currentBin` marks where the camera is.
CoverageRing coverageOf(const AngleBins& bins, int32_t currentBin);
// Empty without a frame, Full at the bin's capacity, Partial between.
BinFill fillOf(int32_t frames);

// Where the ring stands in the window.
struct RingPlacement {
  Imath::V2f centre;
  float inner = 0;  // radii, pixels
  float outer = 0;
};

// The ring in the bottom left corner of a window of `width` x `height`,
// above a strip of `bottomMargin` pixels, sized to the window (nothing
// when it is too small to hold one).
std::optional<RingPlacement> ringPlacement(int32_t width, int32_t height, int32_t bottomMargin);
// The point at `radius` from the centre in the direction of bin position
// `position` (0 to 256; b + 0.5 is the middle of segment b).
Imath::V2f ringPoint(const RingPlacement& ring, float position, float radius);
// The bin whose segment holds `point`, or -1 off the ring.
int32_t binAt(const RingPlacement& ring, const Imath::V2f& point);

}  // namespace quorel
