#pragma once
// Corners the search missed beside those it found. A soft frame searched at
// half size loses the board's smallest cells (the far rim) and the corners
// next to an object on the page; the corners left then cover too little of
// the board for its numbering, which needs the whole extent of the grid
// (corner_lattice.h). Each found corner with a neighbour behind it along
// one of its edge directions predicts the next corner ahead, one cell on;
// where no corner is there yet, the prediction is refined on the full-size
// grey image (refineXCorner) and kept when it stays near the prediction and
// passes the X-corner test of the search's own image. Rounds repeat from
// the corners added. The page's margin beyond the board's rim, the object
// itself and the background hold no X-corner, so the growth stops there.
// Pixel coordinates at full size.

#include <vector>

#include "detect/corners.h"
#include "detect/image.h"

namespace quorel {

// Rounds of growth at most: the longest side a board may have (board_size.h).
inline constexpr int kGrowthRounds = 16;

// The image the X-corner test of a grown corner looks at: the search's own
// grey image, `scale` full-size pixels to one of its pixels (1 or 2; at 2
// full-size position p is pixel (p - 0.5) / 2 there, as fullSizePosition
// inverts).
struct SearchImage {
  GrayView gray;
  int scale = 1;
};

// Appends the grown corners to clusters (count 1, the edge directions of the
// corner that predicted them) and their positions to cornerPoints, which
// must hold the clusters' positions in order; returns how many were added.
// fullGray: the full-size grey image the corners are refined on. Nothing
// grows from more than kLatticeMaxCorners clusters (a pattern of the scene).
int growCorners(std::vector<CornerCluster>& clusters, std::vector<Imath::V2f>& cornerPoints,
                const cImage<float>& fullGray, const SearchImage& search);

}  // namespace quorel
