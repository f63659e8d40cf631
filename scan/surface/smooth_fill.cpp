#include "scan/surface/smooth_fill.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <stdexcept>

#include <Imath/ImathMatrix.h>
#include <Imath/ImathVec.h>

#include "quorel/numbers.h"
#include "scan/carve/hull_voxels.h"
#include "scan/surface/surface_parts.h"

namespace quorel {

namespace {

using V3 = Imath::V3d;

double triangleArea(const std::vector<SurfacePoint>& points, const int32_t* corners) {
  const V3& a = points[static_cast<std::size_t>(corners[0])].at;
  const V3& b = points[static_cast<std::size_t>(corners[1])].at;
  const V3& c = points[static_cast<std::size_t>(corners[2])].at;
  return (b - a).cross(c - a).length() / 2;
}

// Each part's area.
std::vector<double> partAreas(const std::vector<int32_t>& loose, const std::vector<int32_t>& parts,
                              const std::vector<SurfacePoint>& points) {
  std::vector<double> area;
  for (std::size_t f = 0; f < parts.size(); ++f) {
    const auto part = static_cast<std::size_t>(parts[f]);
    if (part >= area.size()) area.resize(part + 1, 0.0);
    area[part] += triangleArea(points, &loose[3 * f]);
  }
  return area;
}

// The coarse cell (kRimCell hull voxels a side) holding `p`; false outside the cube.
bool rimCellOf(const CarvedHull& hull, const V3& p, std::array<int32_t, 3>& cell) {
  if (!hullVoxelOf(hull, p, cell)) return false;
  for (int32_t& c : cell) c /= kRimCell;
  return true;
}

// The coarse cells within about kRimReach voxels of the part `part`. The
// reach is wide, so it is taken over coarse cells.
Grid<uint8_t> rimCells(int32_t part, const std::vector<int32_t>& loose, const std::vector<int32_t>& parts,
                       const std::vector<SurfacePoint>& points, const CarvedHull& hull) {
  Grid<uint8_t> grid((hull.side() + kRimCell - 1) / kRimCell);
  for (std::size_t f = 0; f < parts.size(); ++f) {
    if (parts[f] != part) continue;
    for (std::size_t k = 0; k < 3; ++k) {
      std::array<int32_t, 3> c{};
      if (rimCellOf(hull, points[static_cast<std::size_t>(loose[3 * f + k])].at, c)) grid.at(c[0], c[1], c[2]) = 1;
    }
  }
  dilate(grid, kRimReach / kRimCell);
  return grid;
}

// The `surface` points in the rim cells `cells`.
std::vector<SurfacePoint> rimOf(const Grid<uint8_t>& cells, const std::vector<SurfacePoint>& surface,
                                const CarvedHull& hull) {
  const auto inRim = [&](const SurfacePoint& p) {
    std::array<int32_t, 3> c{};
    return rimCellOf(hull, p.at, c) && cells.at(c[0], c[1], c[2]) != 0;
  };
  // The surfaces are sampled at half a voxel or so: every n-th point of a
  // large rim fits the same sphere in a fraction of the time.
  const auto count = static_cast<std::size_t>(std::count_if(surface.begin(), surface.end(), inRim));
  const std::size_t stride = std::max<std::size_t>(1, (count + kMostRimPoints - 1) / kMostRimPoints);
  std::vector<SurfacePoint> rim;
  rim.reserve(count / stride + 1);
  std::size_t seen = 0;
  for (const SurfacePoint& p : surface)
    if (inRim(p) && seen++ % stride == 0) rim.push_back(p);
  return rim;
}

// The hull's surface where it holds the object: its vertices of no loose
// triangle (a camera sees them edge-on, so silhouettes place them) within
// `near` (the kept edge surface is there too), moved in by `standOff` as
// the fill is.
std::vector<SurfacePoint> heldHull(const std::vector<int32_t>& loose, const std::vector<SurfacePoint>& hullPoints,
                                   const CarvedHull& hull, const Grid<uint8_t>& near, double standOff) {
  std::vector<bool> inLoose(hullPoints.size(), false);
  for (const int32_t i : loose) inLoose[static_cast<std::size_t>(i)] = true;
  std::vector<SurfacePoint> held;
  for (std::size_t i = 0; i < hullPoints.size(); ++i) {
    const SurfacePoint& p = hullPoints[i];
    std::array<int32_t, 3> v{};
    if (!inLoose[i] && hullVoxelOf(hull, p.at, v) && near.at(v[0], v[1], v[2]) != 0)
      held.push_back({p.at + p.inward * standOff, p.inward});
  }
  return held;
}

// The sphere whose centre lies nearest to every point moved along its
// inward normal by the radius: a start that needs no guess. None when the
// normals are too alike or the radius is not positive.
std::optional<FittedSphere> sphereOfNormals(const std::vector<SurfacePoint>& points) {
  const double n = static_cast<double>(points.size());
  V3 sumAt(0), sumInward(0);
  double inwardDotAt = 0, inwardSquares = 0;
  for (const SurfacePoint& p : points) {
    sumAt += p.at;
    sumInward += p.inward;
    inwardDotAt += p.inward.dot(p.at);
    inwardSquares += p.inward.length2();
  }
  // Centre c and radius r minimise the sum of |p + r inward - c|^2: c is
  // the mean of p + r inward, and r solves the remaining linear equation.
  // (A point without a normal, of a degenerate triangle, weighs on c only.)
  const double spread = (inwardSquares - sumInward.length2() / n) / n;
  if (!(spread >= kLeastNormalSpread)) return std::nullopt;
  FittedSphere sphere;
  sphere.radius = (sumInward.dot(sumAt) / n - inwardDotAt) / (n * spread);
  if (!(sphere.radius > 0)) return std::nullopt;
  sphere.centre = (sumAt + sumInward * sphere.radius) / n;
  return sphere;
}

// One Gauss-Newton step towards the sphere nearest the points (their
// distances from it, not their normals, which the edge surface gives less
// well), over the points within `reach` of `sphere` (a stray point of the
// page beside a rim weighs nothing). None when the step is singular.
std::optional<FittedSphere> closerSphere(const std::vector<SurfacePoint>& points, const FittedSphere& sphere,
                                         double reach) {
  // Normal equations of the residuals |p - c| - r in (c, r).
  Imath::M44d normal(0.0);
  Imath::V4d gradient(0, 0, 0, 0);
  for (const SurfacePoint& p : points) {
    const V3 out = p.at - sphere.centre;
    const double length = out.length();
    const double off = length - sphere.radius;
    if (!(length > 0) || std::fabs(off) > reach) continue;
    const V3 u = out / length;
    const double row[4] = {-u.x, -u.y, -u.z, -1.0};
    for (int a = 0; a < 4; ++a) {
      for (int b = 0; b < 4; ++b) normal[a][b] += row[a] * row[b];
      gradient[a] += row[a] * off;
    }
  }
  Imath::M44d inverse;
  try {
    inverse = normal.gjInverse(true);
  } catch (const std::invalid_argument&) {
    return std::nullopt;
  }
  const Imath::V4d step = gradient * inverse;  // symmetric: row times inverse is inverse times column
  FittedSphere moved;
  moved.centre = sphere.centre - V3(step[0], step[1], step[2]);
  moved.radius = sphere.radius - step[3];
  return moved;
}

// The angle of a triangle's outward normal above level, radians (below:
// negative). The hull's triangles face inward.
double outwardElevation(const std::vector<SurfacePoint>& points, const int32_t* corners) {
  const V3& a = points[static_cast<std::size_t>(corners[0])].at;
  const V3& b = points[static_cast<std::size_t>(corners[1])].at;
  const V3& c = points[static_cast<std::size_t>(corners[2])].at;
  const V3 inward = (b - a).cross(c - a);
  return inward.length() > 0 ? std::asin(std::clamp(-inward.normalized().z, -1.0, 1.0)) : kPi / 2;
}

// Cells of kHugCell voxels a side within about kHugReach voxels of the
// edge surface.
Grid<uint8_t> huggedCells(const std::vector<SurfacePoint>& edge, const CarvedHull& hull) {
  Grid<uint8_t> grid((hull.side() + kHugCell - 1) / kHugCell);
  for (const SurfacePoint& p : edge) {
    std::array<int32_t, 3> v{};
    if (hullVoxelOf(hull, p.at, v)) grid.at(v[0] / kHugCell, v[1] / kHugCell, v[2] / kHugCell) = 1;
  }
  dilate(grid, kHugReach / kHugCell);
  return grid;
}

// A triangle's corners, the middles of its sides and its middle: the
// hull's triangles are about a voxel across, and drawing in shrinks them.
std::array<V3, 7> triangleSamples(const std::array<V3, 3>& at) {
  return {at[0], at[1], at[2], (at[0] + at[1]) / 2.0, (at[1] + at[2]) / 2.0, (at[2] + at[0]) / 2.0,
          (at[0] + at[1] + at[2]) / 3.0};
}

bool huggedAt(const LooseParts& parts, const CarvedHull& hull, const V3& p) {
  std::array<int32_t, 3> v{};
  return hullVoxelOf(hull, p, v) && parts.hugged.at(v[0] / kHugCell, v[1] / kHugCell, v[2] / kHugCell) != 0;
}

// Numbers with `number` the voxels a triangle drawn on a sphere passes
// through (at its samples).
void markCapped(const CarvedHull& hull, const std::array<V3, 3>& at, int32_t number, Grid<int32_t>& capped) {
  for (const V3& p : triangleSamples(at)) {
    std::array<int32_t, 3> v{};
    if (hullVoxelOf(hull, p, v)) capped.at(v[0], v[1], v[2]) = number;
  }
}

// Marks the voxels where the edge surface that stays (`gone` per triangle,
// its points in `edge` ending at `ends`) lies round a part's sphere, in its
// rim, at its points drawn onto the sphere: no fill goes over it there. The
// edge surface is sampled at half a voxel, which leaves a voxel the sphere
// just clips unmarked: a point within a quarter voxel of a neighbour marks
// that one too.
Grid<uint8_t> edgeOnSpheres(const std::vector<SurfacePoint>& edge, const std::vector<std::size_t>& ends,
                            const std::vector<bool>& gone, const LooseParts& parts, const CarvedHull& hull) {
  Grid<uint8_t> marks(hull.side());
  const V3 voxel = hullVoxelSize(hull);
  std::size_t first = 0;
  for (std::size_t t = 0; t < ends.size(); first = ends[t++]) {
    if (gone[t]) continue;
    for (std::size_t i = first; i < ends[t]; ++i) {
      const V3& at = edge[i].at;
      std::array<int32_t, 3> c{};
      if (!rimCellOf(hull, at, c)) continue;
      for (std::size_t part = 0; part < parts.spheres.size(); ++part) {
        if (!parts.spheres[part] || parts.rims[part].at(c[0], c[1], c[2]) == 0) continue;
        const FittedSphere& sphere = *parts.spheres[part];
        const V3 out = at - sphere.centre;
        const double length = out.length();
        if (!(length > 0)) continue;
        const V3 drawn = sphere.centre + out * (sphere.radius / length);
        std::array<int32_t, 3> v{};
        if (!hullVoxelOf(hull, drawn, v)) continue;
        marks.at(v[0], v[1], v[2]) = 1;
        for (std::size_t a = 0; a < 3; ++a) {
          const double within = drawn[static_cast<int>(a)] / voxel[static_cast<int>(a)] - v[a];
          std::array<int32_t, 3> n = v;
          n[a] += within < 0.25 ? -1 : within > 0.75 ? 1 : 0;
          if (n[a] != v[a] && n[a] >= 0 && n[a] < marks.side) marks.at(n[0], n[1], n[2]) = 1;
        }
      }
    }
  }
  return marks;
}

// True when every sample of the triangle lies in a marked voxel.
bool allMarked(const CarvedHull& hull, const std::array<V3, 3>& at, const Grid<uint8_t>& marks) {
  for (const V3& p : triangleSamples(at)) {
    std::array<int32_t, 3> v{};
    if (!hullVoxelOf(hull, p, v) || marks.at(v[0], v[1], v[2]) == 0) return false;
  }
  return true;
}

}  // namespace

bool underSphereFill(const SmoothFill& fill, const CarvedHull& hull, const Imath::V3d& p) {
  assert(fill.spheres.empty() || fill.capped.side == hull.side());
  const double reach = 2 * kSphereTolerance * hullVoxelSize(hull).x;
  for (std::size_t s = 0; s < fill.spheres.size(); ++s) {
    const FittedSphere& sphere = fill.spheres[s];
    const V3 out = p - sphere.centre;
    const double length = out.length();
    std::array<int32_t, 3> v{};
    if (length > 0 && length <= sphere.radius + reach &&
        hullVoxelOf(hull, sphere.centre + out * (sphere.radius / length), v) &&
        fill.capped.at(v[0], v[1], v[2]) == static_cast<int32_t>(s) + 1)
      return true;
  }
  return false;
}

std::optional<FittedSphere> fitSphere(const std::vector<SurfacePoint>& points, double tolerance,
                                      double largestRadius) {
  if (points.size() < kLeastRimPoints) return std::nullopt;
  std::optional<FittedSphere> sphere = sphereOfNormals(points);
  for (int step = 0; step < kSphereSteps && sphere; ++step) sphere = closerSphere(points, *sphere, 2 * tolerance);
  if (!sphere || !(sphere->radius > 0 && sphere->radius <= largestRadius)) return std::nullopt;
  std::size_t inliers = 0;
  double squares = 0;
  for (const SurfacePoint& p : points) {
    const double off = (p.at - sphere->centre).length() - sphere->radius;
    if (std::fabs(off) > 2 * tolerance) continue;
    ++inliers;
    squares += off * off;
  }
  if (static_cast<double>(inliers) < kLeastInlierShare * static_cast<double>(points.size()) ||
      !(std::sqrt(squares / static_cast<double>(inliers)) <= tolerance))
    return std::nullopt;
  return sphere;
}

LooseParts fitLooseParts(const std::vector<int32_t>& loose, const std::vector<SurfacePoint>& hullPoints,
                         const std::vector<SurfacePoint>& edge, const CarvedHull& hull, const Grid<uint8_t>& near,
                         double leastArea, double standOff) {
  LooseParts found;
  found.of = surfaceParts(loose, static_cast<int32_t>(hullPoints.size()));
  const std::vector<int32_t>& parts = found.of;
  const std::vector<double> area = partAreas(loose, parts, hullPoints);
  std::vector<bool> large;
  for (const double a : area) large.push_back(a >= leastArea);
  const CubePlacement& cube = hull.cube();
  const double largestRadius = std::max({cube.sizeX, cube.sizeY, cube.sizeZ});
  const double tolerance = kSphereTolerance * hullVoxelSize(hull).x;
  // The edge surface round a part says whether a sphere continues it; the
  // hull where it holds the object says where: the edge surface lies in
  // over the upper half of a sphere and out under it (by up to a voxel and
  // a half), and a sphere fitted to it sits that much low.
  const std::vector<SurfacePoint> held = heldHull(loose, hullPoints, hull, near, standOff);
  std::vector<std::optional<FittedSphere>>& spheres = found.spheres;
  spheres.resize(large.size());
  found.rims.assign(large.size(), Grid<uint8_t>(0));
  for (std::size_t p = 0; p < large.size(); ++p) {
    if (!large[p]) continue;
    Grid<uint8_t> cells = rimCells(static_cast<int32_t>(p), loose, parts, hullPoints, hull);
    spheres[p] = fitSphere(rimOf(cells, edge, hull), tolerance, largestRadius);
    if (!spheres[p]) continue;
    if (const std::optional<FittedSphere> placed = fitSphere(rimOf(cells, held, hull), tolerance, largestRadius))
      spheres[p] = placed;
    found.rims[p] = std::move(cells);
  }

  found.hugged = huggedCells(edge, hull);
  // A part hugs where nearly all of it lies near the edge surface: a band
  // between two edge surfaces, not a cone running off from one.
  std::vector<double> huggedArea(large.size(), 0.0);
  for (std::size_t f = 0; f < parts.size(); ++f) {
    const auto part = static_cast<std::size_t>(parts[f]);
    if (!large[part] || spheres[part]) continue;
    bool all = true;
    for (std::size_t k = 0; k < 3; ++k)
      all = all && huggedAt(found, hull, hullPoints[static_cast<std::size_t>(loose[3 * f + k])].at);
    if (all) huggedArea[part] += triangleArea(hullPoints, &loose[3 * f]);
  }
  found.hugs.assign(large.size(), false);
  for (std::size_t p = 0; p < large.size(); ++p)
    found.hugs[p] = large[p] && !spheres[p] && huggedArea[p] >= kLeastHuggedShare * area[p];
  return found;
}

SmoothFill drawLooseFill(const LooseParts& found, const std::vector<int32_t>& loose, const std::vector<int32_t>& spare,
                         const std::vector<SurfacePoint>& hullPoints, const std::vector<SurfacePoint>& edge,
                         const std::vector<std::size_t>& edgeEnds, const CarvedHull& hull, const Grid<uint8_t>& inside,
                         const Grid<uint8_t>& near, double standOff) {
  SmoothFill fill;
  const std::vector<int32_t>& parts = found.of;
  const std::vector<std::optional<FittedSphere>>& spheres = found.spheres;
  const double steepestHug = kPi / 2 - hull.lowestElevation() + radians(kHugMarginDegrees);
  Grid<uint8_t> onSphere(0);  // where the edge surface that stays lies, once the loose parts are drawn
  // Each hull vertex placed once: its index in the fill, or -1 until used;
  // each part's sphere likewise.
  std::vector<int32_t> index(hullPoints.size(), -1);
  std::vector<int32_t> drawn(spheres.size(), -1);
  fill.capped = Grid<int32_t>(hull.side());
  // Onto the part's sphere; without one, where the hull hugs the edge
  // surface, the hull moved in by `standOff`.
  const auto placed = [&](int32_t corner, const std::optional<FittedSphere>& sphere, V3& at) {
    const SurfacePoint& p = hullPoints[static_cast<std::size_t>(corner)];
    std::array<int32_t, 3> v{};
    if (!sphere) {
      at = p.at + p.inward * standOff;
      return huggedAt(found, hull, at);
    }
    const V3 out = p.at - sphere->centre;
    if (!(out.length() > 0)) return false;
    at = sphere->centre + out * (sphere->radius / out.length());
    return hullVoxelOf(hull, at, v) && inside.at(v[0], v[1], v[2]) != 0;
  };
  const auto draw = [&](const int32_t* corners, std::size_t part, bool spared) {
    std::array<V3, 3> at;
    bool inHull = true;
    for (std::size_t k = 0; k < 3 && inHull; ++k) inHull = placed(corners[k], spheres[part], at[k]);
    // A sphere's fill reaches the edge surface and covers what lies under
    // it (joinFills drops that); a spare triangle stops where the edge
    // surface that stays lies under all of it; a hug stops short of the
    // edge surface.
    std::array<int32_t, 3> middle{};
    if (!inHull || !hullVoxelOf(hull, (at[0] + at[1] + at[2]) / 3.0, middle) ||
        (!spheres[part] && near.at(middle[0], middle[1], middle[2]) != 0) ||
        (spared && allMarked(hull, at, onSphere)))
      return;
    if (spheres[part] && !spared) {
      if (drawn[part] < 0) {
        drawn[part] = static_cast<int32_t>(fill.spheres.size());
        fill.spheres.push_back(*spheres[part]);
      }
      markCapped(hull, at, drawn[part] + 1, fill.capped);
    }
    for (std::size_t k = 0; k < 3; ++k) {
      int32_t& i = index[static_cast<std::size_t>(corners[k])];
      if (i < 0) {
        i = static_cast<int32_t>(fill.vertices.size());
        fill.vertices.push_back(at[k]);
      }
      fill.triangles.push_back(i);
    }
  };
  for (std::size_t f = 0; f < parts.size(); ++f) {
    const auto part = static_cast<std::size_t>(parts[f]);
    if (!spheres[part] && !found.hugs[part]) continue;
    if (!spheres[part]) {
      const double elevation = outwardElevation(hullPoints, &loose[3 * f]);
      if (!(elevation > 0 && elevation <= steepestHug)) continue;
    }
    draw(&loose[3 * f], part, false);
  }
  // An edge triangle whose middle (its samples' mean) lies under the fill
  // goes; what stays marks where the spare triangles need not go.
  std::size_t first = 0;
  for (const std::size_t end : edgeEnds) {
    V3 middle(0);
    for (std::size_t i = first; i < end; ++i) middle += edge[i].at;
    fill.edgeGone.push_back(end > first && underSphereFill(fill, hull, middle / static_cast<double>(end - first)));
    first = end;
  }
  onSphere = edgeOnSpheres(edge, edgeEnds, fill.edgeGone, found, hull);
  // Between a loose part and the edge surface, where the edges end short
  // of the sphere's fill, the hull's other triangles left out are drawn
  // onto the sphere too, as are loose ones of parts drawn on nothing (too
  // small, or off to the side): else a seam of holes runs round the cap.
  const auto drawSpare = [&](const int32_t* corners) {
    std::array<int32_t, 3> c{};
    if (!rimCellOf(hull, hullPoints[static_cast<std::size_t>(corners[0])].at, c)) return;
    for (std::size_t part = 0; part < spheres.size(); ++part)
      if (spheres[part] && found.rims[part].at(c[0], c[1], c[2]) != 0) {
        draw(corners, part, true);
        return;
      }
  };
  for (std::size_t f = 0; f + 2 < spare.size(); f += 3) drawSpare(&spare[f]);
  for (std::size_t f = 0; f < parts.size(); ++f) {
    const auto part = static_cast<std::size_t>(parts[f]);
    if (!spheres[part] && !found.hugs[part]) drawSpare(&loose[3 * f]);
  }
  return fill;
}

SmoothFill smoothLooseFill(const std::vector<int32_t>& loose, const std::vector<int32_t>& spare,
                           const std::vector<SurfacePoint>& hullPoints, const std::vector<SurfacePoint>& edge,
                           const std::vector<std::size_t>& edgeEnds, const CarvedHull& hull,
                           const Grid<uint8_t>& inside, const Grid<uint8_t>& near, double leastArea, double standOff) {
  return drawLooseFill(fitLooseParts(loose, hullPoints, edge, hull, near, leastArea, standOff), loose, spare,
                       hullPoints, edge, edgeEnds, hull, inside, near, standOff);
}

}  // namespace quorel
