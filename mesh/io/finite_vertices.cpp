/*
 * Finds vertices with a NaN or infinite coordinate, drops the triangles that use them, and then
 * moves those vertices onto a finite one. dropNonFiniteTriangles drives the work: forEachMesh
 * gives each mesh with its vertex array, nonFinite flags the bad rows, and dropTriangles rebuilds
 * "verti" (and "normi" or "texi" when they index per corner) through keptRows. Coordinates are
 * rewritten by moveOntoFinite only after every mesh has been trimmed.
 */
#include "mesh/io/finite_vertices.h"

#include <cmath>
#include <algorithm>
#include <vector>

#include "mesh/mesh_tree.h"

namespace quorel {

namespace {

// One flag per vertex row (vertices.ny rows of three floats), true when any of x, y or z is NaN or
// infinite.
std::vector<bool> nonFinite(const cArray& vertices) {
  std::vector<bool> bad(static_cast<std::size_t>(vertices.ny), false);
  const float* p = vertices.as<float>();
  for (std::size_t j = 0; j < bad.size(); ++j)
    bad[j] = !std::isfinite(p[3 * j]) || !std::isfinite(p[3 * j + 1]) || !std::isfinite(p[3 * j + 2]);
  return bad;
}

// The rows of an int32 array nx x M whose `keep` entry is true.
cArray keptRows(const cArray& rows, const std::vector<bool>& keep, int32_t kept) {
  cArray out(tInt, rows.nx, kept, 1);
  const int32_t* from = rows.as<int32_t>();
  int32_t* to = out.as<int32_t>();
  const auto width = static_cast<std::size_t>(rows.nx);
  for (std::size_t f = 0; f < keep.size(); ++f) {
    if (!keep[f]) continue;
    for (std::size_t c = 0; c < width; ++c) *to++ = from[width * f + c];
  }
  return out;
}

// Returns how many triangles went, and 0 leaves the mesh untouched. Example: 5 triangles, one of
// them with a flagged corner, gives kept 4 and returns 1.
int64_t dropTriangles(const pnt& mesh, const std::vector<bool>& bad) {
  const cArray& verti = mesh.child("verti").rCa();
  const int32_t* corners = verti.as<int32_t>();
  std::vector<bool> keep(static_cast<std::size_t>(verti.ny));
  int32_t kept = 0;
  for (std::size_t f = 0; f < keep.size(); ++f) {
    keep[f] = !bad[corners[3 * f]] && !bad[corners[3 * f + 1]] && !bad[corners[3 * f + 2]];
    kept += keep[f] ? 1 : 0;
  }
  if (kept == verti.ny) return 0;
  const int64_t dropped = verti.ny - kept;
  // A per-corner array is cut only when it is flat int with one row per triangle, so its rows stay
  // aligned with the new "verti"; an array of any other shape is left as it is.
  for (const char* key : {"normi", "texi"}) {
    pnt perCorner;
    if (mesh.find(key, perCorner) && perCorner.type() == tArray && perCorner.rCa().type == tInt &&
        perCorner.rCa().nz == 1 && perCorner.rCa().ny == verti.ny) {
      replaceArray(mesh.rNs(), key, keptRows(perCorner.rCa(), keep, kept));
    }
  }
  replaceArray(mesh.rNs(), "verti", keptRows(verti, keep, kept));
  return dropped;
}

// The anchor is the first finite vertex of the array, or the origin when every vertex is flagged.
void moveOntoFinite(cArray& vertices, const std::vector<bool>& bad) {
  float* p = vertices.as<float>();
  float anchor[3] = {0, 0, 0};
  for (std::size_t j = 0; j < bad.size(); ++j) {
    if (bad[j]) continue;
    for (int c = 0; c < 3; ++c) anchor[c] = p[3 * j + c];
    break;
  }
  for (std::size_t j = 0; j < bad.size(); ++j) {
    if (!bad[j]) continue;
    for (int c = 0; c < 3; ++c) p[3 * j + c] = anchor[c];
  }
}

}  // namespace

int64_t dropNonFiniteTriangles(const pnt& root) {
  int64_t dropped = 0;
  forEachMesh(root, [&](const pnt& mesh, const cArray* vertices) {
    if (vertices == nullptr) return;
    const std::vector<bool> bad = nonFinite(*vertices);
    if (std::find(bad.begin(), bad.end(), true) != bad.end()) dropped += dropTriangles(mesh, bad);
  });
  // When no triangle was dropped, no coordinate is rewritten either, even for a flagged vertex
  // that no triangle uses.
  if (dropped == 0) return 0;
  // Only now: a later mesh may share an earlier mesh's vertices.
  std::vector<pnt> holders{root};
  for (const pnt& mesh : root.child("meshes").rNsa()) holders.push_back(mesh);
  for (const pnt& holder : holders) {
    pnt vert;
    if (holder.find("vert", vert)) moveOntoFinite(vert.rCa(), nonFinite(vert.rCa()));
  }
  return dropped;
}

}  // namespace quorel
