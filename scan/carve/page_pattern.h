#pragma once
// What a frame's view of the printed page proves about each pixel's ray,
// from the page's pattern alone (never from a grey that merely matches the
// paper or the ink):
//   Page     a square's border is seen where the pose puts one, across it
//            from ink to paper, at the page's contrast (a shadow halves it
//            at most): the ray from the camera down to the page is empty;
//            or the pixel lies inside a square whose flat runs through it
//            along both page axes end at seen borders (square_runs.h)
//   NotPage  the view contradicts the page: a border predicted there is
//            missing or reversed, ink shows brighter than ink can (the
//            object in front of it), the paper brighter than paper (a
//            highlight), or a colour where the page is grey
//   Unknown  it proves nothing: a flat stretch that has the paper's or the
//            ink's grey without seen borders at its runs' ends (a white or
//            black object looks just so), a darker
//            grey (shadows are darker page), near a corner of squares, or
//            the frame shows too little of the page to know its contrast
//   OffPage  the ray meets no printed page (or lies outside the frame)
//
// The page: `board`'s squares, spanning -1 .. columns along x and -1 ..
// rows along y (board cells), black where floor(x) + floor(y) is odd, with
// white paper half a cell round them. The frame's ink and paper levels and
// its contrast are measured from the borders it shows.
//
// Pixels: the centre of pixel (i, j) at (i, j), row 0 the frame's top.

#include <optional>

#include "detect/board_size.h"
#include "geometry/camera_pose.h"
#include "scan/carve/frame_pixels.h"
#include "scan/carve/page_mask.h"

namespace quorel {

// The mask of `pixels` seen through `pose` (finite, poseIsFinite); with
// `within`, only those pixels are classed and the rest are OffPage.
PageMask patternMask(const FramePixels& pixels, const CameraPose& pose, const BoardSize& board,
                     const std::optional<PixelRect>& within = std::nullopt);

}  // namespace quorel
