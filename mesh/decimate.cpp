/*
 * Simplifies a triangle mesh held in a tree map. The constructor copies "vert" and "verti" into
 * vertices listing their triangles, drops triangles with a repeated corner and unused vertices,
 * and empties the source map. At most one pass then marks vertices; collapseMarked moves each
 * marked vertex onto its nearest neighbour and cleanUp removes marked vertices and dead triangles.
 * writeBack stores the result as a new map.
 */
#include "mesh/decimate.h"

#include <algorithm>
#include <cmath>

#include "quorel/error.h"
#include "mesh/mesh_tree.h"
#include "quorel/diag.h"

namespace quorel {

namespace {

// Floor before each square root, so a zero-area triangle or coincident points stay finite: a zero
// normal times scale 1000 stays zero.
constexpr float kMinSquaredLength = 1e-6f;
// Squared distance a candidate neighbour must beat first.
constexpr float kNoCandidate = 1e30f;

float squaredDistance(const float* a, const float* b) {
  const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
  return dx * dx + dy * dy + dz * dz;
}

}  // namespace

// The normal is (a - b) x (b - c), so its sign follows corner order: a (0,0,0), b (1,0,0), c
// (1,1,0) give (0,0,1).
void triangleUnitNormal(const float* a, const float* b, const float* c, float* out) {
  const float u[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
  const float v[3] = {b[0] - c[0], b[1] - c[1], b[2] - c[2]};
  const float n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
  const float scale = 1.0f / std::sqrt(std::max(n[0] * n[0] + n[1] * n[1] + n[2] * n[2], kMinSquaredLength));
  for (int k = 0; k < 3; ++k) out[k] = n[k] * scale;
}

// Cosine of the angle at a, from both unit edges; a at the origin with b (1,0,0) and c (0,1,0)
// gives 0.
float vertexAngleCos(const float* a, const float* b, const float* c) {
  const float ab = std::sqrt(std::max(squaredDistance(a, b), kMinSquaredLength));
  const float ac = std::sqrt(std::max(squaredDistance(a, c), kMinSquaredLength));
  float dot = 0.0f;
  for (int k = 0; k < 3; ++k) dot += (a[k] - b[k]) / ab * ((a[k] - c[k]) / ac);
  return dot;
}

sMesh::sMesh(const pnt& mesh) {
  const cArray& vert = shapedArray(mesh, "vert", tFloat, 3);
  const cArray& verti = shapedArray(mesh, "verti", tInt, 3);
  checkIndices(verti, vert.ny);
  traceLabel("enter mesh");

  vertices_.resize(static_cast<std::size_t>(vert.ny));
  const float* p = vert.as<float>();
  for (std::size_t i = 0; i < vertices_.size(); ++i) std::copy(p + 3 * i, p + 3 * i + 3, vertices_[i].position);

  const int32_t* t = verti.as<int32_t>();
  int degenerate = 0;
  for (int32_t i = 0; i < verti.ny; ++i) {
    const int32_t a = t[3 * i], b = t[3 * i + 1], c = t[3 * i + 2];
    // Counted but not stored, so no face list ever holds such a triangle.
    if (a == b || a == c || b == c) {
      ++degenerate;
      continue;
    }
    Tri tri{{}, {a, b, c}, false};
    triangleUnitNormal(vertices_[a].position, vertices_[b].position, vertices_[c].position, tri.normal);
    const auto id = static_cast<int32_t>(triangles_.size());
    triangles_.push_back(tri);
    for (int32_t v : {a, b, c}) vertices_[v].faces.push_back(id);
  }
  // Comes after all copying, since vert and verti refer into this map; every handle sharing the
  // source holder then sees an empty map.
  mesh.rNs().clear();
  if (degenerate > 0) traceCount(degenerate, " DegenerateTris");

  // Every vertex is "marked" for clean-up when no triangle uses it.
  for (Vertex& v : vertices_) v.marked = v.faces.empty();
  // No triangle is dead yet, so all stay; their corners are renumbered to the shrunken vertex
  // list.
  cleanUp();
}

sMesh::~sMesh() { traceLabel("~sMesh "); }

// Face lists are built only in the constructor; after a pass cleanUp erases triangles without
// renumbering face ids, and a candidate never gains the collapsed vertex's faces, so a second pass
// would read stale ids.
void sMesh::beginPass() {
  if (passDone_) raiseError("sMesh: one decimation pass per mesh; build a new sMesh from the written-back mesh");
  passDone_ = true;
}

int sMesh::decimateByWeight(float threshold) {
  beginPass();
  traceLabel("GO weight");
  float maxSumm = 0.0f, minSumm = 100000.0f;
  for (Vertex& v : vertices_) {
    v.marked = false;
    const auto j = v.faces.size();
    // No face leaves a vertex unmarked, exactly one marks it for any threshold, and exactly two
    // never mark it.
    if (j == 0) {
      traceLabel("unrefernced vertex!!");
    } else if (j == 1) {
      v.marked = true;
      traceLabel(" degraded tri vertex!!");
    } else if (j >= 3) {
      // Weight w is the mean squared distance of face normals from their normalised sum; faces
      // sharing one normal give w = 0, marked for any positive threshold.
      float s[3] = {0, 0, 0};
      for (int32_t f : v.faces) {
        for (int k = 0; k < 3; ++k) s[k] += triangles_[f].normal[k];
      }
      const float scale = 1.0f / std::sqrt(std::max(s[0] * s[0] + s[1] * s[1] + s[2] * s[2], kMinSquaredLength));
      float dev = 0.0f;
      for (int32_t f : v.faces) {
        const float* n = triangles_[f].normal;
        for (int k = 0; k < 3; ++k) dev += (n[k] - s[k] * scale) * (n[k] - s[k] * scale);
      }
      const float w = dev / static_cast<float>(j);
      maxSumm = std::max(maxSumm, w);
      minSumm = std::min(minSumm, w);
      v.marked = threshold > w;
    }
  }
  traceCount(maxSumm, " maxSumm");
  traceCount(minSumm, " minSumm");
  const std::size_t before = vertices_.size();
  const int collapsed = collapseMarked();
  traceCount(before, " vertexCount");
  traceCount(collapsed, " deleted");
  cleanUp();
  // Traces any corner still pointing past the last vertex after cleanUp.
  const auto last = static_cast<int32_t>(vertices_.size()) - 1;
  for (const Tri& tri : triangles_) {
    for (int32_t c : tri.corner) {
      if (c > last) traceLabel("outsize");
    }
  }
  return collapsed;
}

int sMesh::decimateByAngle(float threshold) {
  beginPass();
  traceLabel("GO ANGLE");
  for (std::size_t i = 0; i < vertices_.size(); ++i) {
    Vertex& v = vertices_[i];
    v.marked = false;
    for (int32_t f : v.faces) {
      const int32_t* c = triangles_[f].corner;
      // Every listed face contains i, so when neither corner 0 nor 1 matches it is corner 2.
      const int at = c[0] == static_cast<int32_t>(i) ? 0 : c[1] == static_cast<int32_t>(i) ? 1 : 2;
      // A threshold of 0.5 marks each vertex with some angle wider than 60 degrees.
      if (threshold >
          vertexAngleCos(v.position, vertices_[c[(at + 1) % 3]].position, vertices_[c[(at + 2) % 3]].position)) {
        v.marked = true;
      }
    }
  }
  const std::size_t before = vertices_.size();
  const int collapsed = collapseMarked();
  traceCount(before, " vertexCount");
  traceCount(collapsed, " deleted");
  cleanUp();
  traceCount(collapsed, " deleted");
  return collapsed;
}

// Marked vertices go in index order. All ring neighbours are unmarked, so none collapses later in
// this pass; the nearest wins, the lowest index on a tie.
int sMesh::collapseMarked() {
  int collapsed = 0;
  std::vector<int32_t> ring;
  for (std::size_t i = 0; i < vertices_.size(); ++i) {
    Vertex& v = vertices_[i];
    if (!v.marked) continue;
    const auto self = static_cast<int32_t>(i);
    bool blocked = false;
    ring.clear();
    for (int32_t f : v.faces) {
      // A triangle already dead from an earlier collapse keeps this vertex in place.
      if (triangles_[f].dead) blocked = true;
      ring.insert(ring.end(), triangles_[f].corner, triangles_[f].corner + 3);
    }
    std::sort(ring.begin(), ring.end());
    ring.erase(std::unique(ring.begin(), ring.end()), ring.end());
    ring.erase(std::remove(ring.begin(), ring.end(), self), ring.end());

    int32_t candidate = -1;
    float best = kNoCandidate;
    for (int32_t n : ring) {
      vertices_[n].marked = false;  // no two neighbours go in one pass
      const float d = squaredDistance(vertices_[n].position, v.position);
      if (d < best) {
        best = d;
        candidate = n;
      }
    }
    if (candidate >= 0 && best == 0.0f) traceLabel("zero dist!!");
    if (candidate < 0 || blocked) {
      v.marked = false;  // stays: triangles still use it
      continue;
    }
    // Triangles that held both vertices become degenerate and die; the vertex stays marked so
    // cleanUp removes it.
    for (int32_t f : v.faces) {
      Tri& tri = triangles_[f];
      for (int32_t& c : tri.corner) {
        if (c == self) c = candidate;
      }
      tri.dead = tri.corner[0] == tri.corner[1] || tri.corner[0] == tri.corner[2] || tri.corner[1] == tri.corner[2];
    }
    ++collapsed;
  }
  return collapsed;
}

// Compacts vertices in place keeping their order; marking 1 of 4 gives renumber 0, -1, 1, 2. Each
// live corner must name an unmarked vertex, else it turns -1.
void sMesh::cleanUp() {
  std::vector<int32_t> renumber(vertices_.size(), -1);
  std::size_t kept = 0;
  for (std::size_t i = 0; i < vertices_.size(); ++i) {
    if (vertices_[i].marked) continue;
    renumber[i] = static_cast<int32_t>(kept);
    if (kept != i) vertices_[kept] = std::move(vertices_[i]);
    ++kept;
  }
  vertices_.resize(kept);
  std::erase_if(triangles_, [](const Tri& t) { return t.dead; });
  for (Tri& tri : triangles_) {
    for (int32_t& c : tri.corner) c = renumber[c];
  }
}

void sMesh::writeBack(pnt& mesh) const {
  pnt map = pnt::make(tNameSpace);
  cArray vert(tFloat, 3, static_cast<int32_t>(vertices_.size()), 1);
  cArray verti(tInt, 3, static_cast<int32_t>(triangles_.size()), 1);
  traceCount(vertices_.size(), " vertices.size()");
  traceCount(triangles_.size(), " triangles.size()");
  for (std::size_t i = 0; i < vertices_.size(); ++i) std::copy_n(vertices_[i].position, 3, vert.as<float>() + 3 * i);
  for (std::size_t t = 0; t < triangles_.size(); ++t) std::copy_n(triangles_[t].corner, 3, verti.as<int32_t>() + 3 * t);
  map.rNs().insert("vert", tArray, pnt(varitype(std::move(vert))));
  map.rNs().insert("verti", tArray, pnt(varitype(std::move(verti))));
  traceLabel("OK?");
  // The old map is emptied before this handle moves on, so handles sharing the old holder see no
  // entries, not the result.
  if (mesh.type() == tNameSpace) mesh.rNs().clear();
  mesh = map;
  traceLabel("OK!");
}

}  // namespace quorel
