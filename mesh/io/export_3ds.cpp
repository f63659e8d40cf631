#include "mesh/io/export_3ds.h"

#include <cmath>
#include <vector>

#include "mesh/io/jpeg_texture.h"
#include "mesh/io/lib3ds_adapter.h"
#include "mesh/mesh_tree.h"
#include "quorel/atomic_file.h"
#include "quorel/diag.h"
#include "quorel/error.h"
#include "quorel/settings.h"
#include "quorel/numbers.h"

namespace quorel {

namespace {

constexpr int kJpegQuality = 100;
constexpr int kFrames = 360;
constexpr int kCameraKeys = 37;  // one every 10 frames, key 36 repeats key 0
constexpr float kOrbitRadius = 100.0f;
constexpr float kOrbitHeight = 50.0f;

struct Texture {
  const cArray* image = nullptr;
  int width = 0, height = 0;
  bool rgba = false;
};

Texture textureOf(const pnt& mesh) {
  Texture t;
  const NsEntry* e = mesh.rNs().findEntry("texture");
  if (e == nullptr) return t;
  t.image = &e->value.rCa();
  t.rgba = mesh.has("RGBA");
  t.width = t.rgba ? t.image->nx / 4 : t.image->nx;
  t.height = t.image->ny;
  return t;
}

void fillMesh(Lib3dsMesh& out, const pnt& mesh, const Texture& tex) {
  const cArray& vert = mesh.child("vert").rCa();
  const float* p = vert.as<float>();
  for (int32_t j = 0; j < vert.ny; ++j) std::copy_n(p + 3 * j, 3, out.pointL[j].pos);
  if (tex.image != nullptr) {
    const NsEntry* textc = mesh.rNs().findEntry("textc");
    const float* uv = textc != nullptr ? textc->value.rCa().as<float>() : p;
    for (int32_t j = 0; j < vert.ny; ++j) {
      out.texelL[j][0] = uv[3 * j] / static_cast<float>(tex.width);
      out.texelL[j][1] = (static_cast<float>(tex.height) - 0.5f - uv[3 * j + 1]) / static_cast<float>(tex.height);
    }
  }
  const cArray& verti = mesh.child("verti").rCa();
  const int32_t* t = verti.as<int32_t>();
  for (int32_t f = 0; f < verti.ny; ++f) {
    for (int c = 0; c < 3; ++c) out.faceL[f].points[c] = static_cast<Lib3dsWord>(t[3 * f + c]);
    std::snprintf(out.faceL[f].material, sizeof out.faceL[f].material, "%s", "c_tex");
  }
}

// Only '/' separates directories here: a backslash belongs to the file
// name, which textureNameFor cuts, so the JPEG lands where its bare name
// points.
std::string directoryOf(const std::string& path) {
  const auto cut = path.rfind('/');
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

}  // namespace

std::string textureNameFor(const std::string& path) {
  const std::string named = path + ".jpg";
  const auto cut = named.find_last_of("/\\");
  return cut == std::string::npos ? named : named.substr(cut + 1);
}

void saveAs3ds(const pnt& root, const std::string& path) {
  const std::string textureName = textureNameFor(path);
  traceCount(textureName, " jpfname");
  const cNameSpaceArray meshes = writerMeshList(root);
  // Check everything first: nothing is written for a model that cannot be
  // saved (the limits and names are checked while the file is built in memory).
  validateModel(root);
  for (const pnt& mesh : meshes) {
    if (!mesh.has("vert")) raiseError("[%s] not found", "vert");
    const cArray& vert = mesh.child("vert").rCa();
    if (vert.type == tFloat) checkFinite(vert, "vert");
  }
  if (getDebugLevel() > 0) root.dump("save as 3ds::");

  Texture last;
  for (const pnt& mesh : meshes) {
    const Texture t = textureOf(mesh);
    if (t.image != nullptr) last = t;
  }
  File3ds file = newFile3ds();
  file->frames = kFrames;
  addMaterial3ds(*file, "c_tex", last.image != nullptr ? textureName : "");
  for (std::size_t k = 0; k < meshes.size(); ++k) {
    const pnt& mesh = meshes[k];
    const Texture tex = textureOf(mesh);
    const int32_t n = mesh.child("vert").rCa().ny;
    traceLabel("go vert");
    traceCount(n, " vsize");
    // Readers bind instance nodes to meshes by name: each mesh needs its own.
    const std::string name = k == 0 ? "cube" : "cube" + std::to_string(k);
    Lib3dsMesh* out = addMesh3ds(*file, name, n, tex.image != nullptr ? n : 0, mesh.child("verti").rCa().ny);
    traceLabel("go verti");
    fillMesh(*out, mesh, tex);
    addMeshInstance3ds(*file, *out, "01");
  }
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
  addCamera3ds(*file, "camera01", position, target, orbit.data(), frames.data(), kCameraKeys);
  const std::string bytes = write3ds(*file);

  if (last.image != nullptr) {
    writeJpeg((directoryOf(path) + textureName).c_str(), kJpegQuality, last.width, last.height, last.rgba,
              last.image->as<float>());
  }
  AtomicFile out(path);
  out.write(bytes.data(), bytes.size());
  out.commit();
}

void saveModel3ds(const pnt& root, const std::string& path) { saveAs3ds(root, path); }

}  // namespace quorel
