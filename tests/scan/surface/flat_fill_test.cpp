// The hull's fill over wide flat faces: a face that bulges out of its plane
// where few cameras see past it moves in onto that plane; a curved surface,
// a narrow strip and the dents carved too deep stay as they are, and no
// point ever moves out.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "quorel/numbers.h"
#include "scan/surface/flat_fill.h"

namespace quorel {

namespace {

using Imath::V3d;

constexpr double kVoxel = 1.0;

struct Surface {
  std::vector<V3d> at;
  std::vector<int32_t> triangles;
  std::vector<V3d> plane;   // each vertex's foot on the face's true plane
  std::vector<V3d> inward;  // that plane's inward normal
  std::vector<bool> dent;   // carved too deep: must stay
  std::map<std::array<double, 3>, int32_t> vertexAt;
};

// Out of the plane (negative: outward), for a point at (s, t) in 0..1 over
// the face.
using Relief = std::function<double(double s, double t)>;

// A grid of `across` x `up` cells of one voxel from `corner` along `u` and
// `v` (unit), its triangles facing `inward`, each vertex moved along
// `inward` by the relief. A vertex where an earlier patch has one is that
// one: patches that meet share their edge.
void addPatch(Surface& surface, const V3d& corner, const V3d& u, const V3d& v, const V3d& inward, int across, int up,
              const Relief& relief) {
  std::vector<int32_t> grid;
  for (int j = 0; j <= up; ++j)
    for (int i = 0; i <= across; ++i) {
      const V3d foot = corner + u * i + v * j;
      const double depth = relief(double(i) / across, double(j) / up);
      const V3d p = foot + inward * depth;
      const auto [found, added] = surface.vertexAt.try_emplace({p.x, p.y, p.z}, static_cast<int32_t>(surface.at.size()));
      grid.push_back(found->second);
      if (!added) continue;
      surface.at.push_back(p);
      surface.plane.push_back(foot);
      surface.inward.push_back(inward);
      surface.dent.push_back(depth > 1.0);
    }
  const auto index = [&](int i, int j) { return grid[static_cast<std::size_t>(j * (across + 1) + i)]; };
  const bool turn = u.cross(v).dot(inward) < 0;
  for (int j = 0; j < up; ++j)
    for (int i = 0; i < across; ++i)
      for (const auto& t : {std::array<int32_t, 3>{index(i, j), index(i + 1, j), index(i, j + 1)},
                            std::array<int32_t, 3>{index(i + 1, j), index(i + 1, j + 1), index(i, j + 1)}}) {
        surface.triangles.insert(surface.triangles.end(), {t[0], turn ? t[2] : t[1], turn ? t[1] : t[2]});
      }
}

// A bulge between rims that hug the face, as carving leaves on a box's side
// below the edge surface: rising to `height` voxels out at the middle of its
// top, where the edge surface takes over. A plane fitted to it all tilts.
Relief bulge(double height) {
  return [height](double s, double t) { return -height * std::sin(kPi * s) * std::sin(kPi * t / 2); };
}

// The same with a few dents carved `depth` voxels too deep near a corner.
Relief bulgeWithDents(double height, double depth) {
  return [height, depth](double s, double t) {
    const bool inDent = s > 0.1 && s < 0.2 && t > 0.1 && t < 0.2;
    return inDent ? depth : bulge(height)(s, t);
  };
}

// A part of a convex cylinder's surface, `sag` voxels out at its middle
// over its rims.
Relief curved(double sag) {
  return [sag](double s, double) { return -sag * (1 - (2 * s - 1) * (2 * s - 1)); };
}

struct FlatCase {
  std::string name;
  std::function<Surface()> make;
  bool flattened;  // every point ends within kEnd of its true plane
};

constexpr double kEnd = 0.3;

Surface face(int across, int up, const Relief& relief) {
  Surface s;
  addPatch(s, V3d(0, 0, 0), V3d(1, 0, 0), V3d(0, 0, 1), V3d(0, 1, 0), across, up, relief);
  return s;
}

// Two sides of a box meeting at a vertical edge: each bulges out of its own
// plane (y = 0 and x = 40).
Surface corner() {
  Surface s;
  addPatch(s, V3d(0, 0, 0), V3d(1, 0, 0), V3d(0, 0, 1), V3d(0, 1, 0), 40, 30, bulge(0.8));
  addPatch(s, V3d(40, 0, 0), V3d(0, 1, 0), V3d(0, 0, 1), V3d(-1, 0, 0), 30, 30, bulge(0.6));
  return s;
}

class FlatFill : public testing::TestWithParam<FlatCase> {};

TEST_P(FlatFill, MovesOnlyWideFlatFacesInOntoTheirPlane) {
  const FlatCase& c = GetParam();
  const Surface surface = c.make();
  std::vector<V3d> at = surface.at;
  flattenFaces(at, surface.triangles, kVoxel);
  for (std::size_t i = 0; i < at.size(); ++i) {
    const double before = (surface.at[i] - surface.plane[i]).dot(surface.inward[i]);
    const double after = (at[i] - surface.plane[i]).dot(surface.inward[i]);
    EXPECT_GE(after, before - 1e-9) << c.name << ": vertex " << i << " moved out";
    if (!c.flattened || surface.dent[i])
      EXPECT_EQ((at[i] - surface.at[i]).length(), 0.0) << c.name << ": vertex " << i << " moved";
    else
      EXPECT_LE((at[i] - surface.plane[i]).length(), kEnd) << c.name << ": vertex " << i << " off its plane";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Faces, FlatFill,
    testing::Values(FlatCase{"bulgingSide", [] { return face(40, 30, bulge(0.8)); }, true},
                    FlatCase{"bulgingSideWithDents", [] { return face(40, 30, bulgeWithDents(0.8, 3)); }, true},
                    FlatCase{"twoSidesOfABox", corner, true},
                    FlatCase{"curvedSurface", [] { return face(40, 30, curved(2.5)); }, false},
                    FlatCase{"narrowStrip", [] { return face(40, 6, bulge(0.8)); }, false}),
    [](const testing::TestParamInfo<FlatCase>& info) { return info.param.name; });

}  // namespace

}  // namespace quorel
