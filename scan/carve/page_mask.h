#pragma once
// Where a frame shows the printed page. Every pixel is mapped through the
// frame's lens and pose onto the page plane; what the page looks like there
// (black square, white square or the white margin) is predicted from the
// frame's own ink and paper levels, measured on the board's squares; the
// pixel is then classed:
//   Page     it shows the page as predicted: its whole ray from the camera
//            down to the page is empty
//   NotPage  it shows something else (the object in front of the page)
//   OffPage  its ray meets the page plane beyond the printed page (or not at
//            all), or it lies outside the frame: the page tells nothing there
//   Unknown  it cannot tell: too near a square's border, over exposed, a darker grey on the paper (the object's shadow is
//            darker page, not object), beside something that is not page
//            (the object's blurred rim), or the frame's levels are unknown
//
// Page frame: board cells, inner corner (c, r) at (c, r, 0); the 13 x 8
// squares span x -1 .. 12 and y -1 .. 7, a square black where
// floor(x) + floor(y) is odd (the orientation the detection gives the
// board); the paper's white margin around them.
//
// Pixels: the centre of pixel (i, j) at (i, j), row 0 the frame's top.

#include <cstdint>
#include <optional>
#include <vector>

#include "geometry/camera_pose.h"
#include "quorel/carray.h"
#include "scan/frames/stream_checks.h"

namespace quorel {

enum class PageClass : uint8_t { Unknown, Page, NotPage, OffPage };

struct PageMask {
  int32_t width = 0, height = 0;
  std::vector<PageClass> classes;  // width x height, row-major

  // OffPage outside the frame.
  PageClass at(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return PageClass::OffPage;
    return classes[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
  }
};

// Pixels x0 .. x1 - 1 by y0 .. y1 - 1.
struct PixelRect {
  int32_t x0, y0, x1, y1;
};

// The mask of a frame's samples (a tUshort array of shape.width x
// shape.height, checked by the caller) seen through `pose` (a finite pose,
// poseIsFinite); with `within`, only those pixels are classed and the rest
// are OffPage (the levels are still measured over the whole frame). All
// Unknown when too few squares are in view to measure the levels.
PageMask pageMask(const cArray& samples, const StreamShape& shape, const CameraPose& pose,
                  const std::optional<PixelRect>& within = std::nullopt);

}  // namespace quorel
