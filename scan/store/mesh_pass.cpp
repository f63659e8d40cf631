#include "scan/store/mesh_pass.h"

#include <GL/gl.h>

#include <iomanip>
#include <memory>
#include <ostream>
#include <random>

#include "detect/detection.h"
#include "mesh/geometry.h"
#include "mesh/io/text_writers.h"
#include "quorel/bio.h"
#include "quorel/diag.h"
#include "quorel/error.h"
#include "quorel/gpu_util.h"
#include "quorel/scope_timer.h"
#include "quorel/settings.h"
#include "scan/store/hull_surface.h"
#include "scan/store/store_messages.h"
#include "scan/store/texture_mapping.h"
#include "scan/store/volume_builder.h"
#include "scan/surface_modules.h"

namespace quorel {

namespace {

constexpr float kVolumeFieldOfView = 256.0f;  // "rfov_mm": the volume's side in samples
// The texture frames are drawn from a generator of their own with a fixed
// seed: the same stream gives the same texture every run, whatever else in
// the process draws random numbers.
constexpr std::minstd_rand::result_type kTextureChoiceSeed = 1;

void reportError(const char* message) { traceCount(message, " mess"); }

// The untextured mesh as "debug.obj" in the working directory; a failed
// write is reported and spoils nothing else.
void writeDebugObj(const pnt& made) {
  try {
    writeObj(made, "debug.obj");
  } catch (const char* e) {
    reportError(e);
  }
}

// Normals of every vertex, a texture image of eight stored frames and the
// texture coordinates of every corner; the mesh keeps its shape untextured
// when there is no frame to take the texture from.
void textureMesh(const pnt& mesh, const CubePlacement& cube, const TextureSource& source) {
  std::minstd_rand random(kTextureChoiceSeed);
  const std::vector<int32_t> chosen = chooseTextureFrames(source.bins, source.lastBin, random);
  if (chosen.empty()) return;
  const StreamShape& shape = source.shape;
  std::vector<TextureCamera> cameras;
  for (const int32_t f : chosen) {
    traceCount(f, " Slotsind[stInd][poss]");
    const pnt& detection = source.frames.at(static_cast<std::size_t>(f)).child("detection");
    cameras.push_back(textureCamera(shape.width, shape.height, detectionPose(detection), cube));
  }
  {
    const ScopeTimer timer("meshNormals");
    const cArray& vert = mesh.child("vert").rCa();
    const cArray& verti = mesh.child("verti").rCa();
    if (!mesh.has("norm")) mesh.addArray("norm", vert);
    cArray& norm = mesh.child("norm").rCa();
    if (vert.type != tFloat || verti.type != tInt || norm.type != tFloat || norm.count() != vert.count())
      raiseError("texture mapping: bad mesh");
    accumulateVertexNormals(vert.as<float>(), vert.ny, verti.as<int32_t>(), verti.ny, norm.as<float>());
  }
  if (shape.yuyv) mesh.addInt("RGBA", 1);
  mesh.addArray("texture", textureImage(source.frames, chosen, shape.width, shape.height, shape.yuyv));
  if (getDebugLevel() != 0) mesh.dump("before");
  mapTexture(mesh, cameras, shape.height);
  if (getDebugLevel() != 0) mesh.dump("after");
}

}  // namespace

pnt volumeStreamHeader(const CubePlacement& cube) {
  pnt header = makeMessage(InitMessage);
  header.addInt("dataX", kVolumeSide);
  header.addInt("dataY", kVolumeSide);
  const pnt& bp = header.addNameSpace("bp", cNameSpace{});
  bp.addFloat("imageThick", cube.sizeZ / cube.sizeX);
  bp.addFloat("rfov_mm", kVolumeFieldOfView);
  return header;
}

pnt mesherHeader(const CubePlacement& cube, const MesherSettings& settings) {
  // The fixed keys first: the scale of the mesh never depends on the
  // settings being complete.
  pnt header = volumeStreamHeader(cube);
  const pnt& bp = header.child("bp");
  bp.addFloat("fx", cube.sizeX / kVolumeSide);
  bp.addFloat("fy", cube.sizeY / kVolumeSide);
  bp.addFloat("fz", cube.sizeZ / kVolumeSide);
  // A missing setting is left out: the Mesher's own default applies.
  const std::pair<const char*, const std::optional<float>&> keys[] = {
      {"mesh_thresh", settings.threshold}, {"mesh_intes", settings.intensity}, {"mesh_line", settings.lineLength}};
  for (const auto& [key, value] : keys)
    if (value) header.addFloat(key, *value);
  header.addInt("mesh_iters", settings.hullPasses);
  return header;
}

MeshPass::MeshPass() { result_ = pnt::make(tNameSpace); }

bool MeshPass::make(VolumeBuilder& volume, const MesherSettings& settings, const TextureSource& texture,
                    const CarvedHull* hull) {
  traceLabel("makeMesh0");
  const ScopeTimer timer("makeMesh0");
  const pnt made = makeMessage(EndMessage);
  const pnt header = mesherHeader(volume.cube(), settings);
  if (getDebugLevel() != 0) header.dump("MInit::");
  resetGPGPUState();
  const std::unique_ptr<cChain> mesher(create_mesher());
  try {
    mesher->onEvent(header);
    traceLabel("init ok");
    volume.forEachSlice([&](const pnt& slice) { mesher->onEvent(slice); });
    try {
      mesher->onEvent(made);
    } catch (const char*) {
      traceLabel("error create mesh");
      return false;
    }
    if (getDebugLevel() != 0) writeDebugObj(made);
    const pnt& meshes = made.child("meshes");
    if (meshes.rNsa().size() == 0) raiseError("[%s] not found", "meshes");
    const pnt mesh = meshes.item(0);
    if (hull != nullptr) boundByHull(mesh, *hull);
    mesh.addArray("textc", cArray(tFloat, 3, mesh.child("vert").rCa().ny, 1));
    textureMesh(mesh, volume.cube(), texture);
  } catch (const char* e) {
    reportError(e);
    return false;
  }
  if (getDebugLevel() != 0) made.dump("result::");
  result_ = made;
  return true;
}

void MeshPass::save(const std::string& fileName) const {
  BIOfs out(fileName, true);
  result_.write(out);
  out.close();
}

}  // namespace quorel
