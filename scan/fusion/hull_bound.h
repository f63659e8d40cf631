#pragma once
// Bounding the edge surface by the carved hull (hull_surface.h) a part at a
// time, so that a pass in pieces runs it between a window's frames: which
// edge triangles stay and which of the hull's own triangles fill in. Whole
// or in pieces, the bounded mesh is the same.

#include <cstdint>
#include <optional>
#include <vector>

#include "mesh/triangle_mesh.h"
#include "scan/carve/carved_hull.h"
#include "scan/carve/voxel_grid.h"

namespace quorel {

// The edge triangles go in this many parts.
inline constexpr int32_t kBoundingParts = 8;

// boundByHull in kPieces pieces: the hull's inside, the edge triangles in
// kBoundingParts parts, then the fill's triangles, the last piece writing
// the bounded mesh into `mesh`.
class HullBounding {
 public:
  static constexpr int32_t kPieces = 2 + kBoundingParts;

  // Raises "hull surface: bad mesh" when a triangle of `mesh` indexes past
  // its vertices (the mesh is unchanged then). `fill` is the hull's surface
  // (hullSurface); `mesh` and `hull` must outlive this.
  HullBounding(TriangleMesh& mesh, const CarvedHull& hull, TriangleMesh fill);
  // The same with another surface as `fill` (the fused surface, in mesh
  // coordinates) whose triangles fill in where their middle lies in a voxel
  // `support` (of the hull's side) marks, instead of where a silhouette
  // holds the hull: what evidence supports, and nothing else. Every
  // triangle of `mesh` stays then: the fill only adds.
  HullBounding(TriangleMesh& mesh, const CarvedHull& hull, TriangleMesh fill, Grid<uint8_t> support);

  // Does the next piece; answers true while pieces remain.
  bool step();
  bool done() const { return piece_ == kPieces; }

 private:
  void markInside();
  void keepEdges(int32_t part);
  void addFill();

  TriangleMesh& mesh_;
  const CarvedHull& hull_;
  TriangleMesh fill_;
  std::optional<Grid<uint8_t>> support_;  // where the fill may stand, when given
  std::vector<int32_t> kept_;  // the mesh's triangles kept, then the fill's (indices past the mesh's vertices)
  Grid<uint8_t> inside_{0};    // the hull and its kOutsideReach
  Grid<uint8_t> near_{0};      // the voxels the kept edge surface passes through, then within kFillGap of them
  int32_t piece_ = 0;
};

}  // namespace quorel
