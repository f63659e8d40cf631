/*
 * Converts between TriangleMesh and the model tree. meshMap turns each vector into an array under
 * the mesh keys, and addMeshRoot and meshRoot wrap that single mesh in a root. meshOfRoot goes the
 * other way: it validates the tree and reads back only the first mesh, with triplesOf and
 * textureOf rebuilding the vectors and texture. Optional parts are written only when present and
 * read only when their shape fits.
 */
#include "mesh/triangle_mesh_tree.h"

#include <algorithm>
#include <utility>

#include "mesh/mesh_tree.h"
#include "quorel/chain.h"
#include "quorel/error.h"

namespace quorel {

namespace {

using Imath::V3f;

cArray tripleArray(const std::vector<V3f>& items) {
  cArray a(tFloat, 3, static_cast<int32_t>(items.size()), 1);
  std::ranges::copy(flatFloats(items), a.as<float>());
  return a;
}

cArray cornerArray(const std::vector<Triangle>& triangles) {
  cArray a(tInt, 3, static_cast<int32_t>(triangles.size()), 1);
  std::ranges::copy(flatCorners(triangles), a.as<int32_t>());
  return a;
}

cArray textureArray(const MeshTexture& texture) {
  // Width is in floats, not texels: a 256-texel-wide RGBA texture gives nx 1024, which textureOf
  // divides back.
  cArray a(tFloat, texture.channels * texture.width, texture.height, 1);
  std::ranges::copy(texture.texels, a.as<float>());
  return a;
}

void put(const pnt& map, const char* key, cArray&& value) {
  map.rNs().insert(key, tArray, pnt(varitype(std::move(value))));
}

pnt meshMap(const TriangleMesh& mesh) {
  pnt map = pnt::make(tNameSpace);
  put(map, "vert", tripleArray(mesh.vertices));
  put(map, "verti", cornerArray(mesh.triangles));
  if (!mesh.normals.empty()) put(map, "norm", tripleArray(mesh.normals));
  if (!mesh.textureCoordinates.empty()) put(map, "textc", tripleArray(mesh.textureCoordinates));
  if (mesh.texture) {
    // "RGBA" marks four channels; any other count is written without it and read back as one
    // channel.
    if (mesh.texture->channels == 4) map.addInt("RGBA", 1);
    put(map, "texture", textureArray(*mesh.texture));
  }
  return map;
}

// The array under `key` when the map holds one of N items of three floats.
bool hasTriples(const pnt& mesh, const char* key, int32_t n) {
  pnt found;
  if (!mesh.find(key, found) || found.type() != tArray) return false;
  const cArray& a = found.rCa();
  // The count must equal the vertices in force, so a mismatched optional array is ignored rather
  // than read.
  return a.type == tFloat && a.nx == 3 && a.nz == 1 && a.ny == n;
}

}  // namespace

void addMeshRoot(const pnt& end, const TriangleMesh& mesh) {
  end.addString("name", "ROOT");
  cNameSpaceArray meshes;
  meshes.push_back(meshMap(mesh));
  end.addNsa("meshes", meshes);
}

pnt meshRoot(const TriangleMesh& mesh) {
  pnt root = makeMessage(EndMessage);
  addMeshRoot(root, mesh);
  return root;
}

TriangleMesh meshOfRoot(const pnt& root) {
  // An end message without a mesh holds no "meshes" at all.
  if (root.type() == tNameSpace && !root.has("meshes")) raiseError("[%s] not found", "meshes");
  validateModel(root);
  // An empty list passes validation but leaves no mesh to return.
  if (root.child("meshes").rNsa().empty()) raiseError("[%s] not found", "meshes");
  TriangleMesh out;
  bool taken = false;
  forEachMesh(root, [&](const pnt& mesh, const cArray* vertices) {
    // exchange returns the old flag, so only the first mesh is read.
    if (std::exchange(taken, true)) return;
    out.vertices = triplesOf(*vertices);  // validateModel saw one in force
    const cArray& verti = mesh.child("verti").rCa();
    out.triangles.resize(static_cast<std::size_t>(verti.ny));
    std::copy_n(verti.as<int32_t>(), verti.count(), flatCorners(out.triangles).data());
    const int32_t n = vertices->ny;
    // Normals indexed by "normi" are not per vertex and are skipped, leaving normals empty.
    if (!mesh.has("normi") && hasTriples(mesh, "norm", n)) out.normals = triplesOf(mesh.child("norm").rCa());
    if (hasTriples(mesh, "textc", n)) out.textureCoordinates = triplesOf(mesh.child("textc").rCa());
    pnt texture;
    if (mesh.find("texture", texture)) {
      out.texture = textureOf(texture.rCa(), mesh.has("RGBA") ? 4 : 1);
    }
  });
  return out;
}

std::vector<V3f> triplesOf(const cArray& items) {
  std::vector<V3f> out(static_cast<std::size_t>(items.ny));
  // Copies count() floats, which is 3 x ny for the 3-wide arrays passed here.
  std::copy_n(items.as<float>(), items.count(), flatFloats(out).data());
  return out;
}

MeshTexture textureOf(const cArray& image, int32_t channels) {
  // Example: nx 1024 and ny 256 with 4 channels give a 256 x 256 texture.
  return {image.nx / channels, image.ny, channels, std::vector<float>(image.as<float>(), image.as<float>() + image.count())};
}

}  // namespace quorel
