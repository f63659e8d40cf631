#pragma once
// The first step of bounding the edge surface by the carved hull
// (hull_surface.h): which edge triangles stay, which of the hull's own
// triangles fill in, and how far the fill moves in. A pass in pieces runs
// it a bounded part at a time (HullBounding); boundEdges runs it whole.

#include <cstdint>
#include <memory>
#include <vector>

#include "quorel/tree.h"
#include "scan/carve/carved_hull.h"
#include "scan/surface/hull_standoff.h"
#include "scan/carve/voxel_grid.h"

namespace quorel {

struct HullBound {
  std::vector<int32_t> kept;   // the mesh's triangles kept, then the fill's kept (indices past the mesh's vertices)
  std::vector<int32_t> loose;  // the fill's triangles too steep to be seen edge-on (indices into the fill)
  // The fill's other triangles left out: near the kept edge surface, or in
  // a small part. Round a loose part the smooth fill may still draw them.
  std::vector<int32_t> spare;
  std::vector<SurfacePoint> edgePoints;  // the kept edge surface, sampled at half a voxel
  std::vector<std::size_t> edgeEnds;     // per kept edge triangle, where its samples end in edgePoints
  std::vector<SurfacePoint> fillPoints;  // the fill's vertices, where the hull put them
  Grid<uint8_t> inside{0};               // the hull and its kOutsideReach
  Grid<uint8_t> near{0};                 // within kFillGap of the kept edge surface
  double standOff = 0;                   // how far the fill moves in
  double leastArea = 0;                  // the least area a part of fill needs
};

// Raises the tree's errors and "hull surface: bad mesh" when the arrays of
// `mesh` do not fit; leaves the mesh as it is. `fill` is the hull's surface.
HullBound boundEdges(const pnt& mesh, const CarvedHull& hull, const pnt& fill);

// The edge triangles and the stand-off each go in this many parts.
inline constexpr int32_t kBoundingParts = 8;

// boundEdges in kPieces pieces: the hull's inside, the edge triangles in
// parts, the fill's triangles, the stand-off in parts. Whole or in pieces,
// the bound is the same.
class HullBounding {
 public:
  static constexpr int32_t kPieces = 2 + 2 * kBoundingParts;

  // Raises as boundEdges; `hull` must outlive this.
  HullBounding(const pnt& mesh, const CarvedHull& hull, const pnt& fill);
  ~HullBounding();
  HullBounding(const HullBounding&) = delete;
  HullBounding& operator=(const HullBounding&) = delete;

  // Does the next piece; answers true while pieces remain.
  bool step();
  bool done() const { return piece_ == kPieces; }
  // What the pieces found, whole once done.
  const HullBound& bound() const { return bound_; }
  HullBound take() { return std::move(bound_); }

 private:
  void markInside();
  void keepEdges(int32_t part);
  void sortFill();
  void measureStandOff(int32_t part);

  pnt mesh_;
  const CarvedHull& hull_;
  pnt fill_;
  HullBound bound_;
  std::unique_ptr<StandOffDepths> depths_;
  int32_t piece_ = 0;
};

}  // namespace quorel
