#pragma once
// The edge image a frame adds to the volume: where the frame shows edges of
// the object, with the printed grid's own lines taken out.
//
//   1. grey g: the low byte of each sample (YUYV) or sample - 32768
//   2. E = canny16(g, 50, 300) + canny16(g, 105, 735): 0, 255 or 510
//   3. the lines of the printed grid erased from E (eraseGridLines)
//   4. F = E - 0.2 (E[x-1] + E[x+1]) - 0.3 (E[x-2] + E[x+2]) along each row
//      (zero outside the row), border rows and columns 0, then F / 255
//
// Images are row-major, row 0 the frame's top row, width x height pixels.

#include <cstdint>
#include <functional>

#include "detect/board_size.h"
#include "detect/canny.h"
#include "detect/image.h"
#include "geometry/lens_model.h"
#include "geometry/pose_matrix.h"
#include "quorel/carray.h"

namespace quorel {

// Sets the 2 x 2 block at every unit step of the segment start -> end to 0:
// with d = end - start and n = trunc(max(|d.x|, |d.y|)), the points
// trunc(start + d l / n) for l = 0 .. n - 1 whose block lies inside columns
// 1 .. width - 2 and rows 1 .. height - 2. A segment with a non-finite end
// erases nothing; one longer than the image diagonal, or with an end further
// than that from the image, is first clipped to the image, so the number of
// steps stays bounded.
void eraseSegment(cImage<short>& edges, Imath::V2d start, Imath::V2d end);

// Erases the printed grid: the segments between the raw pixels of neighbouring
// page points (c, r) .. (c + 1, r) and (c, r) .. (c, r + 1) for columns
// c = -1 .. board.columns and rows r = -1 .. board.rows (-1 .. 12 and -1 .. 7
// on the printed page), each page point seen through `pose` (its pose model,
// without the cube) and the inverted lens.
void eraseGridLines(cImage<short>& edges, const PoseMatrix& pose, const LensModel& lens, const BoardSize& board = {});

// Steps 4 above: `filtered` gets edges' size.
void filterEdgeRows(const cImage<short>& edges, cImage<float>& filtered);

// Makes edge images frame after frame without allocating.
class EdgeImageMaker {
 public:
  // The edge image of a frame's samples (a tUshort array of width x height,
  // checked by the caller); valid until the next call.
  const cImage<float>& make(const cArray& samples, int32_t width, int32_t height, bool yuyv, const PoseMatrix& pose,
                            const LensModel& lens, const BoardSize& board = {});

 private:
  cImage<short> gray_, edges_, strongEdges_;
  CannyWork<short> work_;
  cImage<float> filtered_;
};

}  // namespace quorel
