#include "mesh/io/export_3ds.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "mesh/io/lib3ds_adapter.h"
#include "mesh/io/mesh_chunks.h"
#include "mesh/io/mesh_texture.h"
#include "mesh/mesh_tree.h"
#include "quorel/atomic_file_set.h"
#include "quorel/diag.h"
#include "quorel/error.h"
#include "quorel/numbers.h"
#include "quorel/settings.h"

namespace quorel {

namespace {

constexpr int kFrames = 360;
constexpr int kCameraKeys = 37;  // one every 10 frames, key 36 repeats key 0
constexpr float kOrbitRadius = 100.0f;
constexpr float kOrbitHeight = 50.0f;

// One .3ds mesh from a chunk of a mesh map: its vertices, their texture
// coordinates (from "textc", else from the positions) and its faces.
void fillMesh(Lib3dsMesh& out, const pnt& mesh, const MeshTexture& tex, const MeshChunk& chunk) {
  const float* p = mesh.child("vert").rCa().as<float>();
  const NsEntry* textc = mesh.rNs().findEntry("textc");
  const float* texels = textc != nullptr ? textc->value.rCa().as<float>() : p;
  for (std::size_t j = 0; j < chunk.vertices.size(); ++j) {
    const std::size_t source = 3 * static_cast<std::size_t>(chunk.vertices[j]);
    std::copy_n(p + source, 3, out.pointL[j].pos);
    if (tex.image != nullptr) {
      const auto [u, v] = uvOf(texels[source], texels[source + 1], tex.width, tex.height);
      out.texelL[j][0] = u;
      out.texelL[j][1] = v;
    }
  }
  for (std::size_t f = 0; f < chunk.triangles.size() / 3; ++f) {
    for (std::size_t c = 0; c < 3; ++c) out.faceL[f].points[c] = static_cast<Lib3dsWord>(chunk.triangles[3 * f + c]);
    std::snprintf(out.faceL[f].material, sizeof out.faceL[f].material, "%s", "c_tex");
  }
}

void addOrbitCamera(Lib3dsFile& file) {
  std::vector<float> orbit(3 * kCameraKeys);
  std::vector<int> frames(kCameraKeys);
  for (int k = 0; k < kCameraKeys; ++k) {
    const double angle = 2.0 * kPi * k / 36.0;
    orbit[3 * k] = static_cast<float>(kOrbitRadius * std::cos(angle));
    orbit[3 * k + 1] = static_cast<float>(kOrbitRadius * std::sin(angle));
    orbit[3 * k + 2] = kOrbitHeight;
    frames[k] = 10 * k;
  }
  const float position[3] = {0, -100, 0}, target[3] = {0, 0, 0};
  addCamera3ds(file, "camera01", position, target, orbit.data(), frames.data(), kCameraKeys);
}

}  // namespace

std::string textureNameFor(const std::string& path) {
  const std::string named = path + ".jpg";
  const auto cut = named.find_last_of("/\\");
  return cut == std::string::npos ? named : named.substr(cut + 1);
}

std::string textureName3ds(const std::string& path) {
  const std::string name = textureNameFor(path);
  if (name.size() <= kMax3dsName) return name;
  uint32_t hash = 2166136261u;  // FNV-1a of the whole name: two long names stay apart
  for (const char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  char tail[16];
  std::snprintf(tail, sizeof tail, "~%08x.jpg", hash);
  std::size_t keep = kMax3dsName - std::strlen(tail);
  while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;  // whole UTF-8 characters
  return name.substr(0, keep) + tail;
}

void saveAs3ds(const pnt& root, const std::string& path) {
  const cNameSpaceArray meshes = writerMeshList(root);
  // Check everything first: nothing is written for a model that cannot be
  // saved (the names are checked while the file is built in memory).
  checkWritableModel(root);
  if (getDebugLevel() > 0) root.dump("save as 3ds::");

  // The model is started first: a target that cannot be saved stops the
  // save before a texture is made, and the texture lands beside the file
  // the model really is (a link may point into another folder).
  AtomicFileSet files;
  AtomicFile& model = files.add(path);
  const std::string textureName = textureName3ds(model.destination());
  traceCount(textureName, " jpfname");
  const MeshTexture last = lastTextureOf(meshes);
  File3ds file = newFile3ds();
  file->frames = kFrames;
  addMaterial3ds(*file, "c_tex", last.image != nullptr ? textureName : "");
  // lib3ds 1.3 holds at most kMax3dsItems vertices and faces per mesh: a
  // larger mesh becomes several .3ds meshes sharing the material.
  int chunkNumber = 0;
  for (const pnt& mesh : meshes) {
    const MeshTexture tex = textureOf(mesh);
    const int32_t n = mesh.child("vert").rCa().ny;
    traceLabel("go vert");
    traceCount(n, " vsize");
    for (const MeshChunk& chunk : chunksWithin(mesh.child("verti").rCa(), n, kMax3dsItems)) {
      // Readers bind instance nodes to meshes by name: each mesh needs its own.
      const std::string name = chunkNumber == 0 ? "cube" : "cube" + std::to_string(chunkNumber);
      ++chunkNumber;
      const auto vertices = static_cast<int64_t>(chunk.vertices.size());
      Lib3dsMesh* out = addMesh3ds(*file, name, vertices, tex.image != nullptr ? vertices : 0,
                                   static_cast<int64_t>(chunk.triangles.size() / 3));
      traceLabel("go verti");
      fillMesh(*out, mesh, tex, chunk);
      addMeshInstance3ds(*file, *out, "01");
    }
  }
  addOrbitCamera(*file);
  const std::string bytes = write3ds(*file);
  model.write(bytes.data(), bytes.size());
  if (last.image != nullptr) {
    const std::string jpeg = textureJpeg(last);
    files.addBesideFirst(textureName).write(jpeg.data(), jpeg.size());
  }
  files.commit();
}

void saveModel3ds(const pnt& root, const std::string& path) { saveAs3ds(root, path); }

}  // namespace quorel
