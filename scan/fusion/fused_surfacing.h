#pragma once
// The fused surface of a scan in steps: the hull's solid shares and depth,
// the silhouettes that hold its surface, the surface's depth where the
// evidence fixes it, the stand-off filled between (fused_volume.h), and the
// zero level of the fused field through our marching cubes; the mesh pass
// takes of it only what lies within kSupportReach of an edge shell's peak
// (support(), hull_bound.h). Each step is a
// bounded piece of work, so that the mesh pass can run between the turns
// of a window's event loop; the steps one after the other make the same
// mesh as any other split.
//
// The mesh is in mesh coordinates: board cells from the cube's corner, as
// the Mesher's (hull voxel (i, j, k) has its centre at (i, j, k) + 0.5 hull
// voxels).

#include <cstdint>
#include <memory>

#include "mesh/triangle_mesh.h"
#include "scan/carve/carved_hull.h"
#include "scan/carve/voxel_grid.h"
#include "scan/fusion/harmonic_fill.h"

namespace quorel {

// Fill iterations per step; and at most these many in all: the stand-off
// spreads about a voxel per iteration, so a few hull widths are plenty.
inline constexpr int32_t kFillIterationsPerStep = 40;
inline constexpr int32_t kMostFillIterations = 400;
// Hull voxels from the peak of an edge shell within which the fused
// surface counts as supported by evidence: farther, the field is a guess
// between samples, and where the hull is loose that guess is the hull.
// The silhouettes' samples shape the field but support nothing alone: a
// hull of the page's pattern stands loose even where one holds it.
inline constexpr int32_t kSupportReach = 1;
// Hull voxels beyond that reach over which the stand-off is still solved,
// so that the field within the reach feels the samples round it.
inline constexpr int32_t kFillMargin = 3;

// The mesh of a fused field (fused_volume.h) over a side^3 grid whose
// voxels measure `voxel` (board cells per axis), closed (the grid's
// outside is empty); empty when the field holds no surface. Raises the
// marching cubes' size errors.
TriangleMesh fusedMesh(const Grid<float>& field, const Imath::V3d& voxel);

class FusedSurfacing {
 public:
  // The steps before the fill, the fill's, and the extraction.
  static constexpr int32_t kPieces = 3 + kMostFillIterations / kFillIterationsPerStep + 1;

  // `hull` refined and `edges` (the largest edge sum per hull voxel) of the
  // same grid both outlive the surfacing; `threshold` the edge sum above
  // which a voxel is surface evidence (the Mesher's threshold).
  FusedSurfacing(const CarvedHull& hull, const Grid<float>& edges, float threshold);
  ~FusedSurfacing();

  // The next piece; true while pieces remain.
  bool step();
  // Once the steps are done: the mesh (fusedMesh).
  const TriangleMesh& mesh() const { return mesh_; }
  // Once the steps are done: the voxels within kSupportReach of an edge
  // shell's peak, where the mesh may take the fused surface.
  const Grid<uint8_t>& support() const { return support_; }

 private:
  enum class Stage { Depth, Held, Fixed, Fill, Extract, Done };

  const CarvedHull& hull_;
  const Grid<float>& edges_;
  float threshold_;
  Grid<float> solid_;
  Grid<float> depth_;
  Grid<uint8_t> held_;
  Grid<uint8_t> support_;
  std::unique_ptr<HarmonicFill> fill_;
  TriangleMesh mesh_;
  Stage stage_ = Stage::Depth;
};

// The solid voxels (`solid` above 0, their share kept) within kSupportReach
// + kFillMargin of a voxel `peaks` marks; the others 0. Only the surface
// near the peaks is kept, so the stand-off is solved there alone.
Grid<float> fillRegion(const Grid<float>& solid, const Grid<uint8_t>& peaks);

// The share of each voxel of `hull` that holds the object: its solid part
// where it is seen over the page, its sights speak for something standing
// there (CarvedHull::emptyOdds below 0: space that no sight of the page's
// pattern reached is not carved, but no object either), and it is joined
// to the page through such voxels (keepStanding); else 0.
Grid<float> hullSolid(const CarvedHull& hull);

// Clears the solid voxels (above 0) that no path of face steps through
// solid voxels joins to the page (the layer k = 0): the object stands on
// the page, and what floats free of it is space too few sights carved
// (a speck no frame saw the page through twice).
void keepStanding(Grid<float>& solid);

// The voxels on the hull's surface that a silhouette holds
// (CarvedHull::silhouetteAt along hullOutward).
Grid<uint8_t> heldSurface(const CarvedHull& hull, const Grid<float>& depth);

}  // namespace quorel
