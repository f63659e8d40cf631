/*
 * Checks and walks the model tree of meshes. validateModel and forEachMesh both walk "meshes" in
 * order, carrying the vertex array in force from the root's "vert" to each mesh's own. checkMesh
 * applies the per-mesh shape and index rules against that carried array. The smaller helpers serve
 * other mesh code, and checkWritableModel adds a finiteness pass for writers. xr_objects_info uses
 * forEachMesh to derive bounding keys from triangle corners.
 */
#include "mesh/mesh_tree.h"

#include <algorithm>
#include <cmath>

#include "quorel/error.h"
#include "quorel/scope_timer.h"

namespace quorel {

namespace {

// Order matters: xr_objects_info writes values[i] under kBoundKeys[i], that is three centres,
// three sizes, then the largest size.
constexpr const char* kBoundKeys[] = {"centerX", "centerY", "centerZ", "sizeX", "sizeY", "sizeZ", "maxSize"};

// Meshes above this triangle count are sampled every kSampleStep triangles.
constexpr int32_t kSampleAbove = 999;
// Example: a mesh of 1500 triangles visits triangles 0, 100, ..., 1400, i.e. 15 of them; a mesh of
// 999 visits all.
constexpr int32_t kSampleStep = 100;

bool hasShape(const cArray& a, int32_t type, int32_t nx) {
  // ny >= 0 accepts an empty array of the right type and width, so a mesh with no vertices or no
  // triangles passes.
  return a.type == type && a.nx == nx && a.nz == 1 && a.ny >= 0;
}

// Only the node's own map is searched; the shared-vertex walks rely on this to tell whether a mesh
// replaces the array in force.
const cArray* ownVertices(const pnt& node) {
  const NsEntry* e = node.rNs().findEntry("vert");
  return e != nullptr ? &e->value.rCa() : nullptr;
}

// Every value of an int32 array lies in 0 .. limit - 1.
bool indicesBelow(const cArray& indices, int64_t limit) {
  const int32_t* p = indices.as<int32_t>();
  // count() covers every element, so all three corners of every triangle are tested.
  const int64_t n = indices.count();
  for (int64_t i = 0; i < n; ++i) {
    if (p[i] < 0 || p[i] >= limit) return false;
  }
  return true;
}

// k only numbers the mesh in messages. inForce is the array carried from earlier meshes; an own
// "vert" replaces it for this call only, and the caller updates its own copy afterwards.
void checkMesh(const pnt& mesh, std::size_t k, const cArray* inForce) {
  if (mesh.type() != tNameSpace) raiseError("mesh %zu is not a map", k);
  if (const cArray* own = ownVertices(mesh)) {
    if (!hasShape(*own, tFloat, 3)) raiseError("mesh %zu: \"vert\" is not a float array 3 x N", k);
    inForce = own;
  }
  const cNameSpace& map = mesh.rNs();
  const NsEntry* tri = map.findEntry("verti");
  if (tri == nullptr) raiseError("mesh %zu: [verti] not found", k);
  if (tri->value.type() != tArray || !hasShape(tri->value.rCa(), tInt, 3)) {
    raiseError("mesh %zu: \"verti\" is not an int32 array 3 x M", k);
  }
  // Tested after the "verti" shape, so a mesh lacking both reports "verti" first.
  if (inForce == nullptr) raiseError("mesh %zu: no vertex array in force", k);
  const int64_t n = inForce->ny;
  if (!indicesBelow(tri->value.rCa(), n))
    raiseError("mesh %zu: a triangle index is out of range (%lld vertices)", k, static_cast<long long>(n));

  if (const NsEntry* norm = map.findEntry("norm")) {
    if (norm->value.type() != tArray || !hasShape(norm->value.rCa(), tFloat, 3)) {
      raiseError("mesh %zu: \"norm\" is not a float array 3 x N", k);
    }
    // With "normi" the normals are indexed separately, so "norm" may have any count and only the
    // "normi" values are bounded by it; without it "norm" must match the vertex count one for one.
    if (const NsEntry* normi = map.findEntry("normi")) {
      if (normi->value.type() != tArray || !hasShape(normi->value.rCa(), tInt, 3) ||
          !indicesBelow(normi->value.rCa(), norm->value.rCa().ny)) {
        raiseError("mesh %zu: \"normi\" does not index \"norm\"", k);
      }
    } else if (norm->value.rCa().ny != n) {
      raiseError("mesh %zu: \"norm\" has %d items for %lld vertices", k, norm->value.rCa().ny,
                 static_cast<long long>(n));
    }
  }
  if (const NsEntry* textc = map.findEntry("textc")) {
    if (textc->value.type() != tArray || !hasShape(textc->value.rCa(), tFloat, 3) || textc->value.rCa().ny != n) {
      raiseError("mesh %zu: \"textc\" is not a float array 3 x %lld", k, static_cast<long long>(n));
    }
  }
  if (const NsEntry* tex = map.findEntry("texture")) {
    // Example: with "RGBA" a 1024-float-wide array is 256 texels of four channels and 1022 raises;
    // without "RGBA" every width passes.
    const int32_t channels = map.contains("RGBA") ? 4 : 1;
    if (tex->value.type() != tArray || tex->value.rCa().type != tFloat || tex->value.rCa().nz != 1 ||
        tex->value.rCa().nx % channels != 0) {
      raiseError("mesh %zu: \"texture\" is not a float image of %d channels", k, channels);
    }
  }
}

}  // namespace

// Nothing is checked here, unlike validateModel: vertices is the last own "vert" seen, else the
// root's, else null.
void forEachMesh(const pnt& root, const std::function<void(const pnt& mesh, const cArray* vertices)>& visit) {
  pnt meshes;
  if (!root.find("meshes", meshes)) return;
  const cArray* inForce = ownVertices(root);
  for (const pnt& mesh : meshes.rNsa()) {
    if (const cArray* own = ownVertices(mesh)) inForce = own;
    visit(mesh, inForce);
  }
}

// Raises first when root is not a map, then either checks root as the single mesh or walks the
// list with the carried array.
void validateModel(const pnt& root) {
  if (root.type() != tNameSpace) raiseError("model root is not a map");
  pnt meshes;
  if (!root.find("meshes", meshes)) {
    checkMesh(root, 0, nullptr);
    return;
  }
  if (meshes.type() != tNameSpaceArray) raiseError("\"meshes\" is not a list");
  const cArray* inForce = ownVertices(root);
  // The root's "vert" is checked here because checkMesh only checks a mesh's own array.
  if (inForce != nullptr && !hasShape(*inForce, tFloat, 3)) raiseError("root \"vert\" is not a float array 3 x N");
  std::size_t k = 0;
  for (const pnt& mesh : meshes.rNsa()) {
    checkMesh(mesh, k++, inForce);
    // Updated after the check, so the next mesh inherits this one's array.
    if (const cArray* own = ownVertices(mesh)) inForce = own;
  }
}

void replaceArray(cNameSpace& mesh, std::string_view key, cArray&& value) {
  pnt holder{varitype(std::move(value))};
  mesh.erase(key);
  mesh.insert(key, tArray, std::move(holder));
}

// Every element is treated as an index whatever the array's width; the first value out of range is
// the one reported.
void checkIndices(const cArray& verti, int64_t n) {
  const int32_t* p = verti.as<int32_t>();
  const int64_t count = verti.count();
  for (int64_t i = 0; i < count; ++i) {
    if (p[i] < 0 || p[i] >= n)
      raiseError("[verti] index %d out of range (%lld vertices)", p[i], static_cast<long long>(n));
  }
}

void checkFinite(const cArray& values, std::string_view key) {
  const float* p = values.as<float>();
  const int64_t count = values.count();
  for (int64_t i = 0; i < count; ++i) {
    if (!std::isfinite(p[i])) {
      raiseError("[%.*s] value %g at element %lld is not finite", static_cast<int>(key.size()), key.data(),
                 static_cast<double>(p[i]), static_cast<long long>(i));
    }
  }
}

void checkWritableModel(const pnt& root) {
  validateModel(root);
  // Through writerMeshList a root without "meshes" is checked as one mesh; each mesh here needs
  // its own "vert", a shared root array does not count.
  for (const pnt& mesh : writerMeshList(root)) {
    if (!mesh.has("vert")) raiseError("[%s] not found", "vert");
    checkFinite(mesh.child("vert").rCa(), "vert");
  }
}

cNameSpaceArray writerMeshList(const pnt& root) {
  pnt meshes;
  if (root.find("meshes", meshes)) return meshes.rNsa();
  cNameSpaceArray one;
  one.push_back(root);
  return one;
}

// A missing key raises inside child(); only the shape is tested here.
cArray& shapedArray(const pnt& mesh, std::string_view key, int32_t type, int32_t nx) {
  cArray& a = mesh.child(key).rCa();
  if (!hasShape(a, type, nx)) {
    raiseError("[%.*s] is not a %s array of %d columns", static_cast<int>(key.size()), key.data(), typeName(type), nx);
  }
  return a;
}

void xr_objects_info(const pnt& root) {
  ScopeTimer timer("xr_objects_info", ScopeTimer::Shown::inStepTrace);
  forEachMesh(root, [](const pnt& mesh, const cArray* vertices) {
    const cArray& tri = mesh.child("verti").rCa();
    const int32_t m = tri.ny;
    // A mesh with no triangles needs no vertices, since vertices is only read inside the loop.
    if (m > 0 && vertices == nullptr) raiseError("[vert] not found");
    const int32_t step = m > kSampleAbove ? kSampleStep : 1;
    // With no triangles these sentinels stay, giving centres of 0, sizes of -2e30 and maxSize
    // 2e30.
    float lo[3] = {1e30f, 1e30f, 1e30f};
    float hi[3] = {-1e30f, -1e30f, -1e30f};
    const int32_t* idx = tri.as<int32_t>();
    for (int32_t t = 0; t < m; t += step) {
      for (int c = 0; c < 3; ++c) {
        // Three floats per vertex, so the corner index times 3 points at that vertex's x.
        const float* v = vertices->as<float>() + 3 * static_cast<std::size_t>(idx[3 * t + c]);
        for (int a = 0; a < 3; ++a) {
          lo[a] = std::min(lo[a], v[a]);
          hi[a] = std::max(hi[a], v[a]);
        }
      }
    }
    float values[7];
    for (int a = 0; a < 3; ++a) {
      // Example: x from -1 to 3 gives centerX 1 and sizeX 4.
      values[a] = (lo[a] + hi[a]) * 0.5f;
      values[3 + a] = hi[a] - lo[a];
    }
    values[6] = std::max({std::fabs(values[3]), std::fabs(values[4]), std::fabs(values[5])});
    // Removing first clears any earlier bounds before the new ones are added.
    for (const char* key : kBoundKeys) mesh.remove(key, false);
    for (int i = 0; i < 7; ++i) mesh.addFloat(kBoundKeys[i], values[i]);
  });
}

}  // namespace quorel
