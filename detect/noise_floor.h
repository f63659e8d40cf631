#pragma once
// Whether a frame is worth its search on an unsharp-masked copy, told from
// the gradients its first searches already made.
//
// Most of a frame is flat (the cells' insides, the paper, the table), so the
// median of the Sobel gradient's L1 magnitude over the frame is what the
// camera's noise gives there, whatever the contrast of the board's steps.
// The unsharp mask keeps a soft step's height and pulls its spread in, but
// raises pixel noise by 1 + amount: its blur (a few pixels wide) takes
// nearly all of the noise out of the copy it subtracts. When that raised
// median passes the search's low threshold, more than half of the sharpened
// copy's pixels pass it on noise alone: its edge map is noise, whose tiles
// hold more edge pixels than any tile a line is searched in
// (findTileSegments), and the search can find no corner however long it runs.

#include "detect/canny.h"

namespace quorel {

// The median of |gx| + |gy| over the gradients `work` holds (every fourth
// row, which is plenty for a median and a quarter of the reading); 0 when
// it holds none. Units: the Sobel sums of grey levels (aperture 3).
float medianGradient(const CannyWork<float>& work);

// Whether the unsharp mask of this amount would raise a frame's median
// gradient above the low Canny threshold of the search on it.
bool sharpenedEdgesAreNoise(float medianGradient, float sharpenAmount, float lowThreshold);

}  // namespace quorel
