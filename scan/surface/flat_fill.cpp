#include "scan/surface/flat_fill.h"

#include <Imath/ImathMatrix.h>
#include <Imath/ImathMatrixAlgo.h>

#include <algorithm>
#include <cmath>

#include "quorel/numbers.h"
#include "scan/surface/disjoint_sets.h"

namespace quorel {

namespace {

using V3 = Imath::V3d;

// Triangles that share a vertex and whose normals agree within
// kFaceJoinDegrees belong to one face: the face of each triangle's root.
std::vector<std::size_t> facesOf(const std::vector<V3>& at, const std::vector<int32_t>& triangles,
                                 std::vector<V3>& normals) {
  const std::size_t count = triangles.size() / 3;
  normals.assign(count, V3(0));
  std::vector<std::vector<std::size_t>> around(at.size());
  for (std::size_t f = 0; f < count; ++f) {
    const int32_t* t = &triangles[3 * f];
    const V3 n = (at[t[1]] - at[t[0]]).cross(at[t[2]] - at[t[0]]);
    if (n.length() > 0) normals[f] = n.normalized();
    for (int k = 0; k < 3; ++k) around[static_cast<std::size_t>(t[k])].push_back(f);
  }
  const double agree = std::cos(radians(kFaceJoinDegrees));
  DisjointSets sets(count);
  for (const std::vector<std::size_t>& fs : around)
    for (std::size_t i = 1; i < fs.size(); ++i)
      if (normals[fs[0]].dot(normals[fs[i]]) >= agree) sets.join(fs[0], fs[i]);
  std::vector<std::size_t> face(count);
  for (std::size_t f = 0; f < count; ++f) face[f] = sets.root(f);
  return face;
}

struct Plane {
  V3 centre, normal;  // normal: unit, inward
  V3 spread;          // the points' variances along its axes, the normal's last
};

// The least-squares plane through `points` of `at`, its normal turned to
// face as `inward`.
Plane fitPlane(const std::vector<V3>& at, const std::vector<int32_t>& points, const V3& inward) {
  V3 centre(0);
  for (const int32_t v : points) centre += at[static_cast<std::size_t>(v)];
  centre /= static_cast<double>(points.size());
  Imath::M33d spread(0, 0, 0, 0, 0, 0, 0, 0, 0);
  for (const int32_t v : points) {
    const V3 d = at[static_cast<std::size_t>(v)] - centre;
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) spread[r][c] += d[r] * d[c];
  }
  spread /= static_cast<double>(points.size());
  V3 variances;
  Imath::M33d axes;
  Imath::jacobiEigenSolver(spread, variances, axes);
  // Eigenvalues come in no order: the normal is the axis of least spread.
  int least = 0;
  for (int a = 1; a < 3; ++a)
    if (variances[a] < variances[least]) least = a;
  V3 normal(axes[0][least], axes[1][least], axes[2][least]);
  if (normal.dot(inward) < 0) normal = -normal;
  const int first = (least + 1) % 3, second = (least + 2) % 3;
  return {centre, normal, V3(variances[first], variances[second], variances[least])};
}

// The depth about which most of `depths` (sorted) lie within `width`, of
// those from the median inward: the hull's floor under a bulge, over the
// few dents carved too deep.
double floorDepth(const std::vector<double>& depths, double width) {
  std::size_t bestFirst = depths.size() / 2, bestCount = 0;
  for (std::size_t first = depths.size() / 2, last = first; first < depths.size(); ++first) {
    while (last < depths.size() && depths[last] <= depths[first] + width) ++last;
    if (last - first > bestCount) bestCount = last - first, bestFirst = first;
  }
  return depths[bestFirst + bestCount / 2];
}

// Moves the face's vertices onto its plane when it is wide and flat. Where
// cameras look past the face, the hull hugs it: most of its points lie on
// one depth there, under the bulge and over a few dents; the plane, turned
// as a plane fitted to all points, goes through that depth.
void flattenFace(std::vector<V3>& at, const std::vector<int32_t>& vertices, const V3& inward, double voxel) {
  Plane plane = fitPlane(at, vertices, inward);
  if (std::sqrt(std::max(plane.spread.x, 0.0)) < kLeastFaceSpread * voxel ||
      std::sqrt(std::max(plane.spread.y, 0.0)) < kLeastFaceSpread * voxel)
    return;
  std::vector<double> depth(vertices.size()), sorted;
  double floor = 0;
  for (int round = 0;; ++round) {
    for (std::size_t i = 0; i < vertices.size(); ++i)
      depth[i] = (at[static_cast<std::size_t>(vertices[i])] - plane.centre).dot(plane.normal);
    sorted = depth;
    std::sort(sorted.begin(), sorted.end());
    floor = floorDepth(sorted, kOnPlane * voxel);
    if (round == kFloorRounds) break;
    // The bulge tilts a plane fitted to all points: the floor's own points turn it.
    std::vector<int32_t> onFloor;
    for (std::size_t i = 0; i < vertices.size(); ++i)
      if (std::fabs(depth[i] - floor) <= kOnPlane * voxel / 2) onFloor.push_back(vertices[i]);
    if (onFloor.size() < 3) break;
    plane = fitPlane(at, onFloor, inward);
  }
  // A face whose points stand farther out than a bulge does is no flat face.
  if (floor - sorted[static_cast<std::size_t>(kFlatOutliers * static_cast<double>(sorted.size() - 1))] >
      kFlatTolerance * voxel)
    return;
  for (std::size_t i = 0; i < vertices.size(); ++i)
    if (depth[i] < floor) at[static_cast<std::size_t>(vertices[i])] += plane.normal * (floor - depth[i]);
}

}  // namespace

void flattenFaces(std::vector<V3>& at, const std::vector<int32_t>& triangles, double voxel) {
  std::vector<V3> normals;
  const std::vector<std::size_t> face = facesOf(at, triangles, normals);
  // Each face's vertices (a vertex on two faces' border stays with the
  // first) and mean inward normal.
  std::vector<int32_t> faceOfVertex(at.size(), -1);
  std::vector<std::vector<int32_t>> vertices(face.size());
  std::vector<V3> inward(face.size(), V3(0));
  for (std::size_t f = 0; f < face.size(); ++f) {
    inward[face[f]] += normals[f];
    for (int k = 0; k < 3; ++k) {
      const int32_t v = triangles[3 * f + static_cast<std::size_t>(k)];
      if (faceOfVertex[static_cast<std::size_t>(v)] >= 0) continue;
      faceOfVertex[static_cast<std::size_t>(v)] = static_cast<int32_t>(face[f]);
      vertices[face[f]].push_back(v);
    }
  }
  for (std::size_t r = 0; r < vertices.size(); ++r)
    if (vertices[r].size() >= 3) flattenFace(at, vertices[r], inward[r], voxel);
}

}  // namespace quorel
