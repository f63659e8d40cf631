#pragma once
// The surface of edges with carving: the edge Mesher's mesh bounded by the
// carved hull (carved_hull.h), its holes filled with the hull's own surface.
//
// Mesh coordinates are board cells measured from the cube's corner (as the
// Mesher writes them); triangles face inward, as the Mesher's do, so the
// texture mapping picks their cameras alike.

#include <cstdint>
#include <vector>

#include "quorel/tree.h"
#include "scan/store/carved_hull.h"
#include "scan/store/hull_standoff.h"
#include "scan/store/smooth_fill.h"
#include "scan/store/voxel_grid.h"

namespace quorel {

// Voxels of the hull (its side) within which the edge surface may stand
// outside the hull, and farther than which from every kept edge surface the
// hull's surface fills in.
inline constexpr int32_t kOutsideReach = 1;
inline constexpr int32_t kFillGap = 2;
inline constexpr int32_t kLeastThickness = 3;
// Voxels within which the edge surface under the hull's surface shows how
// far the hull stands out (hull_standoff.h).
inline constexpr double kStandOffReach = 3;
// The least share of the whole surface's area that a connected part of the
// hull's fill needs to stay.
inline constexpr double kLeastPartShare = 0.004;
// Where no camera sees the surface edge-on, the hull stands loose over the
// object: over a sphere's top, under its middle, over a bowl's hollow (cones
// from the cameras' tangents, whose normals are exactly the steepest a
// camera sees edge-on). The hull fills only where the normal is this many
// degrees less steep.
inline constexpr double kSilhouetteMarginDegrees = 5;

// The hull's surface: marching cubes over the hull (each voxel's solid
// share, CarvedHull::solidPart) smoothed by a 3 x 3 x 3 mean, at half solid. Left out: what the frames did not see over the page
// (CarvedHull::seenOverPage), the hull's layer on the page (the page)
// and what is thinner than kLeastThickness voxels (uncarved slivers along
// the squares' borders, not an object). A map {"vert" tFloat 3 x N, "verti" tInt 3 x T};
// no triangles when nothing is solid.
pnt hullSurface(const CarvedHull& hull);

// Rewrites `mesh` ("vert", "verti" as the Mesher made them): the triangles
// whose middle lies outside the hull by more than kOutsideReach voxels go;
// the hull's triangles farther than kFillGap voxels from every edge
// triangle left are added where their normal is no steeper than a camera
// sees edge-on (CarvedHull::lowestElevation) less kSilhouetteMarginDegrees:
// there the hull fills a hole in what edges saw. Connected parts of that
// fill under kLeastPartShare of the surface's area go (specks beside the
// object), and the fill moves in by how far the hull stands out of the
// edge surface under it (hull_standoff.h). Where the hull is too steep
// for a camera to see it edge-on, the smooth fill (smooth_fill.h) fills
// instead. Raises the tree's errors and "hull surface: bad mesh" when the
// arrays do not fit (the mesh is unchanged then).
void boundByHull(const pnt& mesh, const CarvedHull& hull);
// The same with the hull's surface (hullSurface(hull)) made already, so
// that a pass in steps can make it apart.
void boundByHull(const pnt& mesh, const CarvedHull& hull, const pnt& fill);

// boundByHull in three steps, so that a pass in pieces can run the smooth
// fill in a piece of its own: boundEdges (which raises as boundByHull and
// leaves the mesh as it is), smoothFillOf, then joinFills, which writes the
// mesh. `fill` is the hull's surface throughout.
struct HullBound {
  std::vector<int32_t> kept;   // the mesh's triangles kept, then the fill's kept (indices past the mesh's vertices)
  std::vector<int32_t> loose;  // the fill's triangles too steep to be seen edge-on (indices into the fill)
  std::vector<SurfacePoint> edgePoints;  // the kept edge surface, sampled at half a voxel
  std::vector<SurfacePoint> fillPoints;  // the fill's vertices, where the hull put them
  Grid<uint8_t> inside{0};               // the hull and its kOutsideReach
  Grid<uint8_t> near{0};                 // within kFillGap of the kept edge surface
  double standOff = 0;                   // how far the fill moves in
  double leastArea = 0;                  // the least area a part of fill needs
};
HullBound boundEdges(const pnt& mesh, const CarvedHull& hull, const pnt& fill);
SmoothFill smoothFillOf(const HullBound& bound, const CarvedHull& hull);
void joinFills(const pnt& mesh, const pnt& fill, const HullBound& bound, const SmoothFill& smooth);

}  // namespace quorel
