#pragma once
// How much of a made mesh's surface shows the right colour of the synthetic
// object it was scanned from, for objects painted in two colours (a checker
// print, stripes, bands: object_paint.h).
//
// The rule. The mesh's area is sampled evenly; a sample counts where the
// true surface lies within the tolerance of it, and not on the object's
// foot (where the nearest true surface faces the page: no camera sees it).
// The colour the mesh shows there (its "textc" interpolated, the nearest
// texel of its "texture") is judged against the paint at the nearest true
// surface point (the right one) and the object's other paint: it is right
// when it lies nearer to the colours the camera gives the right paint than
// to those it gives the other paint. The colours a paint is given are the
// texture colours of that paint lit from kDimmest to full light, through
// the camera's levels (synth_render.h: cameraLevels) and the scanner's
// decoding of a YUYV frame: shading and the camera's black level change a
// texel's brightness, not which paint it is nearer to.

#include <Imath/ImathVec.h>

#include "quorel/tree.h"
#include "tools/synth/synth_object.h"
#include "tools/synth/synth_render.h"

namespace quorel {

// Where the judged area shows the wrong paint, as shares of the judged
// area, each wrong sample counted under the first of these that holds:
struct TextureMisses {
  double facingDown = 0;  // the true surface faces down past kFacingDown: cameras above see it at a graze
  double offSurface = 0;  // the mesh stands more than kOffSurfaceVoxels off the true surface
  double nearBorder = 0;  // the other paint lies within kBorderVoxels on the true surface
  double elsewhere = 0;   // none of these: a frame that shows something else there
};

struct TextureFit {
  double right = 0;   // 0..1: share of the judged area showing the right paint
  double judged = 0;  // 0..1: share of the mesh's area judged
  TextureMisses misses;  // sums to 1 - right
  TextureMisses area;    // the judged area in each of the misses' classes, shares of the judged area
};

// The classes of the misses: a true outward normal's least z for a surface
// the 45-degree cameras still see at under 75 degrees; the mesh's stand-off
// beyond a voxel and a half (half of the judged tolerance); the reach of a
// frame's pixel blur and of a misplaced pose (two voxels, about two pixels).
inline constexpr double kFacingDown = -0.5;
inline constexpr double kOffSurfaceVoxels = 1.5;
inline constexpr double kBorderVoxels = 2.0;

// The least share of full light a lit surface gets in a frame: the
// renderer's ambient light (0.35) in a frame corner (80 % of the centre's
// light).
inline constexpr double kDimmest = 0.25;

// Whether `paint` has two colours whose places the measure can judge.
bool hasTwoPaints(const synth::Paint& paint);

// `mesh`: a textured mesh map ("vert" tFloat 3 x N, "verti" tInt 3 x T,
// "textc" tFloat 3 x N, "texture" and optional "RGBA" as the scan makes
// them) in board cells measured from `origin`, the page point of the
// cube's corner. `voxel`: the voxel's edge in cells; `tolerance`: voxels.
// `render`: the look the frames were rendered with. A shape without two
// paints, or a mesh with nothing to judge, gives all zero. Raises the
// tree's errors for a map without those arrays.
TextureFit fitTextureToObject(const pnt& mesh, const synth::ObjectShape& shape, const synth::RenderSettings& render,
                              const Imath::V3d& origin, double voxel, double tolerance = 3);

}  // namespace quorel
