#pragma once
// The surface of edges with carving: the edge Mesher's mesh bounded by the
// carved hull (carved_hull.h), its holes filled with the hull's own surface.
//
// Mesh coordinates are board cells measured from the cube's corner (as the
// Mesher writes them); triangles face inward, as the Mesher's do, so the
// texture mapping picks their cameras alike.

#include <cstdint>
#include <memory>

#include "mesh/triangle_mesh.h"
#include "quorel/chain.h"
#include "scan/carve/carved_hull.h"
#include "scan/carve/voxel_grid.h"

namespace quorel {

// Voxels of the hull (its side) within which the edge surface may stand
// outside the hull (the edge surface's own error and the hull's, up to a
// voxel each), and farther than which from every kept edge surface the
// hull's surface fills in.
inline constexpr int32_t kOutsideReach = 2;
inline constexpr int32_t kFillGap = 2;
inline constexpr int32_t kLeastThickness = 3;
// The least share of the whole surface's area that a connected part of the
// hull's fill needs to stay.
inline constexpr double kLeastPartShare = 0.004;
// Where no camera sees the surface edge-on, no silhouette holds the hull:
// it stands loose over the object, a cone from the cameras' tangents whose
// normals are exactly the steepest a camera sees edge-on. The hull fills
// only where the normal is this many degrees less steep.
inline constexpr double kSilhouetteMarginDegrees = 5;

// The hull's surface: marching cubes over the hull (each voxel's solid
// share, CarvedHull::solidPart) smoothed by a 3 x 3 x 3 mean, at half solid. Left out: what the frames did not see over the page
// (CarvedHull::seenOverPage), the hull's layer on the page (the page)
// and what is thinner than kLeastThickness voxels (uncarved slivers along
// the squares' borders, not an object). No triangles when nothing is
// solid.
TriangleMesh hullSurface(const CarvedHull& hull);

// hullSurface in kPieces pieces, for a pass that runs between a window's
// frames: the smoothed hull, its slices through marching cubes in
// kSurfaceParts parts, the surface's end. Whole or in pieces, the surface is
// the same.
inline constexpr int32_t kSurfaceParts = 4;
class HullSurfacing {
 public:
  static constexpr int32_t kPieces = 2 + kSurfaceParts;

  // `hull` must outlive this.
  explicit HullSurfacing(const CarvedHull& hull);
  ~HullSurfacing();
  HullSurfacing(const HullSurfacing&) = delete;
  HullSurfacing& operator=(const HullSurfacing&) = delete;

  // Does the next piece; answers true while pieces remain.
  bool step();
  // The surface, once the last piece is done.
  const TriangleMesh& surface() const { return surface_; }

 private:
  void smoothHull();
  void march(int32_t part);
  void end();

  const CarvedHull& hull_;
  Grid<float> share_;  // the hull's solid share round each voxel
  std::unique_ptr<cChain> cubes_;
  TriangleMesh surface_;
  int32_t piece_ = 0;
};

// Rewrites `mesh` (as the Mesher made it): the triangles
// whose middle lies outside the hull by more than kOutsideReach voxels go;
// the hull's triangles farther than kFillGap voxels from every edge
// triangle left are added where their normal is no steeper than a camera
// sees edge-on (CarvedHull::lowestElevation) less kSilhouetteMarginDegrees:
// there the hull fills a hole in what edges saw, but only where a
// silhouette holds it (CarvedHull::silhouetteAt): elsewhere nothing proved
// the space beside it empty, and it may stand loose over the object (in a
// concavity, or where few frames saw past it). Connected parts of that fill
// under kLeastPartShare of the surface's area go (specks beside the
// object); a part is what the fill joins before the silhouettes are asked.
// The mesh's vertices come first, then the hull surface's; its triangles
// are the edge triangles kept, in their order, then the fill's. Raises "hull surface: bad mesh"
// when a triangle's index lies past the vertices (the mesh is unchanged then). A pass in pieces
// runs the same in steps (HullBounding, hull_bound.h).
void boundByHull(TriangleMesh& mesh, const CarvedHull& hull);
// The same with the hull's surface (hullSurface(hull)) made already, so
// that a pass in steps can make it apart.
void boundByHull(TriangleMesh& mesh, const CarvedHull& hull, TriangleMesh fill);

}  // namespace quorel
