#pragma once
// The search of a frame at half size: a strong defocus or a long smear
// spreads the board's steps over more pixels than the full-size searches
// bridge, and halving the frame halves that spread. The corners found on the
// half-size image are brought back to full size and refined there on the
// grey image, so that the pose keeps full-size accuracy.

#include <optional>
#include <vector>

#include "detect/corners.h"
#include "detect/image.h"

namespace quorel {

// dst := src halved: each pixel the mean of a 2 x 2 block of src (an odd
// last row or column is dropped). Precondition (asserted): src is at least
// 2 x 2 and differs from dst. Error (thrown C string): "halveImage:
// allocation failed".
void halveImage(const cImage<float>& src, cImage<float>& dst);

// The full-size pixel position of a half-size one: pixel (x, y) of the half
// covers pixels 2x .. 2x + 1 of the full image.
inline Imath::V2f fullSizePosition(Imath::V2f half) { return half * 2.0f + Imath::V2f(0.5f, 0.5f); }

// The X-corner of gray near start: the point q where the gradients g(p) of
// the pixels p around it (Gaussian weights, kRefineRadius px) best satisfy
// g(p) . (p - q) = 0, as every gradient of a corner's edges is normal to a
// line through it; iterated from start. A symmetric blur or smear leaves
// that point in place. Empty when the window leaves the image, the gradients
// there have a single direction (no corner), or the point moves farther than
// maxShift from start.
inline constexpr int kRefineRadius = 7;       // px: spans a corner softened by a 3 px blur
inline constexpr float kRefineMaxShift = 2;   // px: twice a half-size pixel
std::optional<Imath::V2f> refineXCorner(const cImage<float>& gray, Imath::V2f start,
                                        float maxShift = kRefineMaxShift);

// Refines every cluster's position on gray (full size; a position of a
// search at `scale` 2, the half size, brought there by fullSizePosition
// first); clusters whose refinement fails are dropped. cornerPoints := the
// positions of the clusters kept, in order; their directions stay as they
// are. A soft frame's corners found on a sharpened copy, crossings of
// segments, gain the refinement's accuracy so.
void refineCorners(std::vector<CornerCluster>& clusters, std::vector<Imath::V2f>& cornerPoints,
                   const cImage<float>& gray, int scale = 1);

// Brings the corners of a half-size search to full size (refineCorners at scale 2): every cluster's
// position is mapped by fullSizePosition and refined on gray (full size);
// clusters whose refinement fails are dropped. cornerPoints := the positions
// of the clusters kept, in order; their directions stay as they are.
void cornersToFullSize(std::vector<CornerCluster>& clusters, std::vector<Imath::V2f>& cornerPoints,
                       const cImage<float>& gray);

}  // namespace quorel
