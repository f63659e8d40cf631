#pragma once
// The board's corners without the edge map: a plain frame's X-corners are
// saddles of the grey levels, and a saddle stays one when the frame is
// shrunk to a quarter of its side, where looking for it costs a sixteenth
// of the pixels. Each saddle found there is brought back to full size and
// must show an X-corner's pattern on a ring of full-size pixels around it
// (four changes between dark and light), is refined on the full-size grey
// image (refineXCorner, as the half-size search's corners are), and takes
// its two edge directions from where the ring crosses its edges. The
// corners then go to the X-corner test and the numbering by neighbours
// (corner_lattice.h) as any search's do. Pixel coordinates at full size:
// x = column, y = row.

#include <vector>

#include "detect/corners.h"
#include "detect/image.h"

namespace quorel {

// Frames smaller than this on either side hold no board the quarter size
// can show: no coarse corners.
inline constexpr int kCoarseMinSide = 96;
// Above this flatNoise (grey levels; a full-size noise sigma of about 3.5
// gives it) the refinement's 15 x 15 window averages too few pixels: the
// camera's azimuth from the coarse corners drifts further than from the
// edge-map search's segments, which average whole cell sides. Noiseless
// frames give 0, sigma 6 about 7: tuned on the categories' frames.
inline constexpr float kCoarseMaxNoise = 4;

// The work images of the coarse search; sized on first use, reused.
struct CoarseWork {
  cImage<float> half, quarter;
  cImage<float> saddle;  // quarter size: the saddle strength, 0 at the rim
  std::vector<Imath::V2f> candidates;  // full-size positions of the saddles kept
  float noise = 0;  // flatNoise of the half-size image
};

// clusters := one cluster (count 1) per corner found as above, its position
// the refined full-size point and dir1, dir2 unit vectors along its edges;
// cornerPoints := their positions, in order. Both empty when gray is smaller
// than kCoarseMinSide on a side, noisier than kCoarseMaxNoise, or holds more saddles than
// kLatticeMaxCorners (a pattern of the scene, not the page). Errors
// (thrown C string): "halveImage: allocation failed",
// "coarseCorners: no memory for the saddle image".
void coarseCorners(const cImage<float>& gray, CoarseWork& work, std::vector<CornerCluster>& clusters,
                   std::vector<Imath::V2f>& cornerPoints);

// The median absolute second difference along the rows of a half-size
// grey image (every fourth row; grey levels, in steps of 1/4): the noise
// of its flat ground, 0 for a noiseless frame.
float flatNoise(const cImage<float>& half);

// The edge directions of an X-corner at `at` on gray, from the ring of
// kRingSamples points `radius` px around it: false unless the ring crosses
// the level halfway between its darkest and lightest sample exactly four times, its levels
// span at least kRingContrast and (throughCentre) opposite crossings lie on
// one line through the corner (within kRingBend); then dir1 runs through the
// first and third crossing, dir2 through the second and fourth (unit
// vectors). Without throughCentre a point near the corner passes too.
inline constexpr int kRingSamples = 32;
inline constexpr float kRingContrast = 40;  // grey levels: far below ink against paper, above noise
inline constexpr float kRingBend = 0.35f;   // rad: a slanted view bends no corner's edges further
bool ringDirections(const cImage<float>& gray, Imath::V2f at, float radius, Imath::V2f& dir1, Imath::V2f& dir2,
                    bool throughCentre = true);

}  // namespace quorel
