#pragma once
// A smooth surface over the holes of the edge surface where the hull stands
// loose: over a sphere's top and under its middle no camera sees the
// surface edge-on, so neither the edges nor the hull's surface hold it (the
// hull is a cone there). Where the edge surface round such a hole fits a
// sphere (from its positions and inward normals), the hole is continued by
// the sphere that the hull's surface round it fits where the hull holds
// the object: a camera sees it edge-on there and the edge surface lies
// under it. Silhouettes place that surface within half a voxel, while the
// edge surface leans in over a sphere's upper half and out under it, so a
// sphere fitted to the edges alone sits low. The hull's loose surface is
// drawn onto the sphere towards its centre, which keeps
// its triangles' order and their facing. The hull still bounds the fill:
// what would lie outside it goes.
//
// Coordinates are the mesh's (board cells from the cube's corner).

#include <Imath/ImathVec.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "scan/carve/carved_hull.h"
#include "scan/surface/hull_standoff.h"
#include "scan/carve/voxel_grid.h"

namespace quorel {

// Hull voxels round a loose part within which the edge surface is its rim,
// taken in cells of kRimCell voxels a side. A wide rim fixes a sphere's
// radius better than a narrow band round a cap.
inline constexpr int32_t kRimReach = 32;
inline constexpr int32_t kRimCell = 4;
// Rim points a sphere needs: a few say nothing of a whole cap. A rim of
// more is thinned to about kMostRimPoints, evenly.
inline constexpr std::size_t kLeastRimPoints = 100;
inline constexpr std::size_t kMostRimPoints = 20000;
// Hull voxels: the root mean square of the rim's distances from a sphere
// that continues it. A rim that no sphere fits this well (a vase's shoulder
// between body and neck, its foot, a bowl's lip) gets no sphere: a sphere
// near a vase's body lies several voxels off its foot.
inline constexpr double kSphereTolerance = 0.5;
// Gauss-Newton steps from the start the normals give.
inline constexpr int kSphereSteps = 8;
// The share of the rim within twice the tolerance of its sphere.
inline constexpr double kLeastInlierShare = 0.8;
// Voxels from the edge surface within which a loose hull that no sphere
// fits still hugs it (a vase's shoulder, just steeper than a camera sees
// edge-on), taken in cells of kHugCell voxels a side. Only a surface that
// faces up can: under an overhang (a bowl's outer wall) the hull is a cone
// from the rim's silhouette down to the page.
inline constexpr int32_t kHugReach = 6;
inline constexpr int32_t kHugCell = 2;
// The least share of a loose part's area that hugs for the part to stay:
// a band between two edge surfaces (body and neck) does, a cone running
// off from a bowl's lip does not.
inline constexpr double kLeastHuggedShare = 0.8;
// Degrees steeper than a camera sees edge-on up to which the hull may hug:
// a bowl's flat lid over its hollow does not.
inline constexpr double kHugMarginDegrees = 10;
// 1 - |mean normal|^2 below this: the rim's normals are too alike (a flat
// face) to fix a centre.
inline constexpr double kLeastNormalSpread = 0.05;

struct FittedSphere {
  Imath::V3d centre;
  double radius = 0;
};

// The sphere whose centre lies nearest to every point moved along its
// inward normal by the radius (least squares in centre and radius). None
// when there are fewer than kLeastRimPoints points, their normals are too
// alike, the radius is not positive or above `largestRadius`, or the root
// mean square of the points' distances from the sphere exceeds `tolerance`.
std::optional<FittedSphere> fitSphere(const std::vector<SurfacePoint>& points, double tolerance,
                                      double largestRadius);

struct SmoothFill {
  std::vector<Imath::V3d> vertices;
  std::vector<int32_t> triangles;  // three indices into vertices each, facing as the hull's
  std::vector<FittedSphere> spheres;  // the spheres drawn on
  Grid<int32_t> capped{0};            // per voxel of the hull (its side): 1 + the sphere whose fill passes through it, or 0
  std::vector<bool> edgeGone;         // per edge triangle (as `edgeEnds` gives them): under the fill, it goes
};

// True when `p` (mesh coordinates) lies under the fill drawn on a sphere:
// inside the sphere, or out of it by no more than twice kSphereTolerance,
// where the fill drawn on that sphere passes over it. The edge surface
// there goes: it leans in under the caps, a second layer with a seam.
bool underSphereFill(const SmoothFill& fill, const CarvedHull& hull, const Imath::V3d& p);

// The hull's loose triangles `loose` (indices into `hullPoints`, the hull's
// surface with inward normals) in connected parts; a part of at least
// `leastArea` whose rim (the `edge` points within kRimReach voxels of it)
// fits a sphere is drawn onto a sphere: the one its rim of held hull fits
// (the hull's vertices of no loose triangle within `near`, moved in by
// `standOff`), else the edges' own. An edge triangle (its points in `edge`
// end at its entry of `edgeEnds`) whose middle lies under that fill
// (underSphereFill) goes. Then the triangles of `spare` (the hull's others
// that nothing else drew) within such a rim are drawn onto the sphere too
// where the edge surface that stays does not lie under all of them: they
// close the seam between the cap and the edge surface. A triangle stays
// when all its corners land in `inside` (the hull and its reach) and,
// where the hull hugs instead, its middle does not land in `near` (the
// edge surface already there).
SmoothFill smoothLooseFill(const std::vector<int32_t>& loose, const std::vector<int32_t>& spare,
                           const std::vector<SurfacePoint>& hullPoints, const std::vector<SurfacePoint>& edge,
                           const std::vector<std::size_t>& edgeEnds, const CarvedHull& hull,
                           const Grid<uint8_t>& inside, const Grid<uint8_t>& near, double leastArea, double standOff);

// smoothLooseFill in two steps, so that a pass in pieces can run each in a
// piece of its own: the loose parts and their spheres, then the drawing.
struct LooseParts {
  std::vector<int32_t> of;                           // the part of each loose triangle
  std::vector<std::optional<FittedSphere>> spheres;  // per part: the sphere it is drawn on, if any
  std::vector<Grid<uint8_t>> rims;                   // per part with a sphere: its rim, in cells of kRimCell voxels
  std::vector<bool> hugs;                            // per part: the hull hugs the edge surface instead
  Grid<uint8_t> hugged{0};                           // cells of kHugCell voxels within kHugReach of the edge surface
};
LooseParts fitLooseParts(const std::vector<int32_t>& loose, const std::vector<SurfacePoint>& hullPoints,
                         const std::vector<SurfacePoint>& edge, const CarvedHull& hull, const Grid<uint8_t>& near,
                         double leastArea, double standOff);
SmoothFill drawLooseFill(const LooseParts& parts, const std::vector<int32_t>& loose, const std::vector<int32_t>& spare,
                         const std::vector<SurfacePoint>& hullPoints, const std::vector<SurfacePoint>& edge,
                         const std::vector<std::size_t>& edgeEnds, const CarvedHull& hull, const Grid<uint8_t>& inside,
                         const Grid<uint8_t>& near, double standOff);

}  // namespace quorel
