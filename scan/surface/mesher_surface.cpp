// The Mesher's surface passes: look at the selected points from a queue of
// view points, push them radially onto a large sphere around the view point
// so that their convex hull connects angular neighbours, and record the hull
// triangles that are short and face the view point.

#include <algorithm>
#include <deque>
#include <ostream>

#include "quorel/diag.h"
#include "scan/surface/convex_hull.h"
#include "scan/surface/link_mesh.h"
#include "scan/surface/mesher.h"

namespace quorel {

using Imath::V3f;

namespace {
constexpr float kAxisViewOffset = 200.0f;     // voxels from the centroid
constexpr float kPushMargin = 0.01f;          // added to mesh_intes
constexpr float kFacingLimit = -0.001f;       // n . m below this faces the view point
constexpr float kCandidateSpacing2 = 900.0f;  // squared: no queued view point within 30
constexpr std::size_t kMaxQueuedViews = 249;
constexpr float kCandidateStep = 1.001f;  // candidate just beyond the triangle
constexpr float kTetraValueScale = 1000.0f;
constexpr float kTetraMaxSize = 2.3f;

V3f centroidOf(const std::vector<V3f>& points) {
  V3f sum(0.0f);
  for (const V3f& p : points) sum = sum + p;
  return sum / static_cast<float>(points.size());
}

// Every point pushed away from c to about mesh_intes beyond its distance.
std::vector<V3f> pushedFrom(const std::vector<V3f>& points, V3f c, float offset) {
  std::vector<V3f> pushed;
  pushed.reserve(points.size());
  for (const V3f& p : points) {
    V3f d = p - c;
    const float r = d.length();
    if (r != 0.0f) d = d / r;
    pushed.push_back(d * (r + offset));
  }
  return pushed;
}

bool farFromQueued(const std::deque<V3f>& queue, V3f point) {
  float nearest = kCandidateSpacing2;
  for (const V3f& w : queue) nearest = std::min(nearest, squaredDistance(point, w));
  return nearest >= kCandidateSpacing2;
}
}  // namespace

std::vector<Triangle> Mesher::surfacePasses(const std::vector<V3f>& surface) const {
  const V3f c0 = centroidOf(surface);
  // No view point above the object: the page hides nothing from there.
  std::deque<V3f> views{c0,
                        c0 + V3f{kAxisViewOffset, 0, 0},
                        c0 - V3f{kAxisViewOffset, 0, 0},
                        c0 + V3f{0, kAxisViewOffset, 0},
                        c0 - V3f{0, kAxisViewOffset, 0},
                        c0 - V3f{0, 0, kAxisViewOffset}};
  LinkMesh links(surface);
  std::vector<Triangle> hull;
  for (int32_t pass = 0; pass < mesh_iters && !views.empty(); ++pass) {
    const V3f c = views.front();
    views.pop_front();
    traceCount(surface.size(), " orig.size()");
    try {
      rHill(pushedFrom(surface, c, mesh_intes + kPushMargin), hull);
    } catch (const char* message) {
      // A degenerate view loses its pass, not the whole mesh.
      traceCount(message, " skipped");
      continue;
    }
    for (const Triangle& t : hull) {
      const V3f& pa = surface[static_cast<std::size_t>(t[0])];
      const V3f& pb = surface[static_cast<std::size_t>(t[1])];
      const V3f& pe = surface[static_cast<std::size_t>(t[2])];
      const V3f middle = (pa + pb + pe) / 3.0f;
      if (longestEdge(surface, t) < static_cast<float>(mesh_line)) {
        const V3f n = triangleNormal(pa, pb, pe);
        const V3f m = normalizedOrScaled(middle - c);
        if (n.dot(m) < kFacingLimit) {
          for (const int32_t corner : t) addLinkEdge(links.links[static_cast<std::size_t>(corner)], t, corner);
        }
      } else if (pass == 0 && farFromQueued(views, middle) && views.size() <= kMaxQueuedViews) {
        // A long triangle spans a gap seen from the centroid: look again
        // from just behind it.
        views.push_back(c + (middle - c) * kCandidateStep);
      }
    }
    traceCount(views.size(), " cand.size()");
  }
  std::vector<Triangle> triangles;
  assembleTriangles(links, triangles);
  return triangles;
}

void Mesher::appendTetrahedra(const std::vector<VoxelPoint>& voxels, std::vector<V3f>& vertices,
                              std::vector<Triangle>& triangles) {
  for (const VoxelPoint& p : voxels) {
    float t = p.value / kTetraValueScale;
    t = t > 0.0f ? std::min(t, kTetraMaxSize) : 0.0f;
    const float x = static_cast<float>(p.x);
    const float y = static_cast<float>(p.y);
    const float z = static_cast<float>(p.z);
    const auto n = static_cast<int32_t>(vertices.size());
    vertices.insert(vertices.end(),
                    {{x, y, z + t}, {x + t, y + t, z - t}, {x - t, y - t, z + t}, {x - t, y + t, z + t}});
    triangles.insert(triangles.end(), {{n, n + 1, n + 2}, {n + 1, n + 2, n + 3}, {n + 2, n + 3, n}, {n + 3, n, n + 1}});
  }
}

}  // namespace quorel
