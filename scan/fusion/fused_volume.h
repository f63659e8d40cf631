#pragma once
// The fused volume: one scalar field over the hull's grid whose zero level
// is the surface, made of two kinds of evidence.
//
// The hull carved by the page's pattern holds the object. Its depth is how
// far a voxel lies inside it, in hull voxels (hullDepth). Where a
// silhouette holds the hull, the hull's refined surface is the object's:
// the object's surface lies at depth 0 there. Where the back-projected
// edges rise above the Mesher's threshold inside the hull, the outermost
// peak of the edge shell is the object's surface (a print, a rim, a fold
// the silhouettes never show): the surface lies at the peak's depth,
// between voxel centres where the shell's profile puts it.
// Between these samples the surface's depth, the stand-off of the object
// from its hull, is the smoothest field that takes those values
// (harmonic_fill.h): a loose part of the hull that no evidence holds moves
// in as far as the evidence around it says, and where no evidence is found
// at all the hull stays. The field is depth minus stand-off, positive
// inside.
//
// Voxel (i, j, k) of a side^3 grid; k = 0 stands on the page, whose plane
// closes the object from below (it is never free space).

#include <array>
#include <cstdint>

#include "scan/carve/voxel_grid.h"

namespace quorel {

// The depth of carved voxels: half a voxel outside, so that a whole solid
// voxel beside carved space (depth +0.5) puts the surface on its face.
inline constexpr float kCarvedDepth = -0.5f;

// Depth into the solid, hull voxels. `solid`: each voxel's solid share, 0
// (carved) .. 1. Carved voxels kCarvedDepth; a solid voxel beside carved
// space or the cube's sides or top (six-neighbourhood) its share - 0.5, so
// that depth 0 is where a refined hull's surface lies; deeper ones the
// chamfer distance (1, sqrt 2, sqrt 3 steps) from those.
Grid<float> hullDepth(const Grid<float>& solid);

// Solid voxels beside carved space (depth at most 0.5).
inline bool onHullSurface(const Grid<float>& depth, int32_t i, int32_t j, int32_t k) {
  const float d = depth.at(i, j, k);
  return d > kCarvedDepth && d <= 0.5f;
}

// The outward unit normal of the hull at voxel (i, j, k): down the depth's
// gradient (zero where the depth is flat there).
std::array<double, 3> hullOutward(const Grid<float>& depth, int32_t i, int32_t j, int32_t k);

// The surface's depth where evidence fixes it, NaN elsewhere: 0 at the hull
// surface voxels `held` marks (a silhouette holds them), and at the
// outermost peak of each edge shell inside the hull (edge sums above
// `threshold`, no deeper face neighbour above it, and followed down the
// depth by face steps to a part of the hull's surface no silhouette holds
// without meeting another shell) that voxel's depth, and the same depth
// along that path (the space it crosses is empty). `peaks`, when given (a
// grid of the same side, all 0), gets 1 at the peaks (not their paths).
Grid<float> surfaceDepths(const Grid<float>& depth, const Grid<float>& edges, float threshold,
                          const Grid<uint8_t>& held, Grid<uint8_t>* peaks = nullptr);

// The fused field: depth - stand-off in solid voxels, kCarvedDepth in
// carved ones; positive inside, the surface at 0.
Grid<float> fusedField(const Grid<float>& depth, const Grid<float>& standOff);

}  // namespace quorel
