// The mesh making pass: the volume slices, read back one at a time, go to a
// new Mesher as 16-bit frames; its mesh is then textured from eight stored
// camera frames. The new result replaces the old one only when it is whole,
// so a failed pass leaves the mesh that was shown.

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <memory>
#include <optional>
#include <ostream>
#include <random>
#include <vector>

#include "mesh/geometry.h"
#include "mesh/io/text_writers.h"
#include "quorel/diag.h"
#include "quorel/error.h"
#include "quorel/gl_entry.h"
#include "quorel/gpu_util.h"
#include "quorel/scope_timer.h"
#include "quorel/settings.h"
#include "scan/store/image_storage.h"
#include "scan/store/mesh_pass.h"
#include "scan/store/store_messages.h"
#include "scan/store/texture_mapping.h"
#include "scan/store/volume_samples.h"
#include "scan/surface_modules.h"

namespace {

constexpr float kVolumeFieldOfView = 256.0f;  // "rfov_mm": the volume's side in samples
constexpr int32_t kDefaultHullPasses = 1;     // "mesh_iters" when the configuration has none
// The texture frames are drawn from a generator of their own with a fixed
// seed: the same stream gives the same texture every run, whatever else in
// the process draws random numbers.
constexpr std::minstd_rand::result_type kTextureChoiceSeed = 1;

void reportLine(const char* text) { diag() << std::setw(15) << text << " \"" << text << "\"\n"; }
void reportError(const char* message) { diag() << std::setw(15) << message << " mess\n"; }

// "mesh"/key/"value" of the configuration; nothing (and a report) when it
// is missing or not a number, so one bad key spoils no other.
std::optional<float> meshSetting(const char* key) {
  try {
    return getRoot().child("mesh").child(key).child("value").rFloat();
  } catch (const char* e) {
    reportError(e);
    return std::nullopt;
  }
}

// The untextured mesh as "debug.obj" in the working directory; a failed
// write is reported and spoils nothing else.
void writeDebugObj(const pnt& made) {
  try {
    writeObj(made, "debug.obj");
  } catch (const char* e) {
    reportError(e);
  }
}

}  // namespace

pnt volumeStreamHeader(const CubePlacement& cube) {
  pnt header = newMessage(InitMessage);
  header.addInt("dataX", kVolumeSide);
  header.addInt("dataY", kVolumeSide);
  const pnt& bp = header.addNameSpace("bp", cNameSpace{});
  bp.addFloat("imageThick", cube.sizeZ / cube.sizeX);
  bp.addFloat("rfov_mm", kVolumeFieldOfView);
  return header;
}

pnt mesherHeader(const CubePlacement& cube) {
  // The fixed keys first: the scale of the mesh never depends on the
  // configuration being complete.
  pnt header = volumeStreamHeader(cube);
  const pnt& bp = header.child("bp");
  bp.addFloat("fx", cube.sizeX / kVolumeSide);
  bp.addFloat("fy", cube.sizeY / kVolumeSide);
  bp.addFloat("fz", cube.sizeZ / kVolumeSide);
  // A missing key is left out: the Mesher's own default applies.
  for (const char* key : {"mesh_thresh", "mesh_intes", "mesh_line"})
    if (const std::optional<float> value = meshSetting(key)) header.addFloat(key, *value);
  int32_t hullPasses = kDefaultHullPasses;
  if (getRoot().has("mesh") && getRoot().child("mesh").has("mesh_iters"))
    if (const std::optional<float> value = meshSetting("mesh_iters"); value && std::isfinite(*value))
      hullPasses = static_cast<int32_t>(std::clamp(*value, 0.0f, 1000.0f));
  header.addInt("mesh_iters", hullPasses);
  return header;
}

void ImageStorage::forEachVolumeSlice(const std::function<void(const pnt& slice)>& use) {
  const pnt slice = newMessage(DataMessage);
  cArray& data = slice.addArray("data", cArray(tUshort, kVolumeSide, kVolumeSide, 1)).rCa();
  std::vector<float> values(volume->floatsPerSlot());
  for (int32_t j = 0; j < kVolumeSide; ++j) {
    glext::glActiveTexture(GL_TEXTURE0);
    glEnable(GL_TEXTURE_RECTANGLE_ARB);
    getGPU()->unsetTarget();
    volume->read(values, j);
    uint16_t* samples = data.as<uint16_t>();
    for (std::size_t i = 0; i < values.size(); ++i) samples[i] = volumeSample(values[i]);
    use(slice);
  }
  glext::glActiveTexture(GL_TEXTURE0);
  glDisable(GL_TEXTURE_RECTANGLE_ARB);
  getGPU()->unsetTarget();
  QUOREL_GL_CHECK();
}

void ImageStorage::textureMesh(const pnt& mesh) {
  std::minstd_rand random(kTextureChoiceSeed);
  const std::vector<int32_t> chosen = chooseTextureFrames(bins, lastBin, random);
  if (chosen.empty()) return;  // no frame: the mesh keeps its shape, untextured
  std::vector<TextureCamera> cameras;
  for (const int32_t f : chosen) {
    diag() << std::setw(15) << f << " Slotsind[stInd][poss]\n";
    pnt detection;
    frames.at(static_cast<std::size_t>(f)).find("detection", detection);
    cameras.push_back(textureCamera(dataX, dataY, readPose(detection), volumeCube));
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
  if (yuyv) mesh.addInt("RGBA", 1);
  mesh.addArray("texture", textureImage(frames, chosen, dataX, dataY, yuyv));
  if (getDebugLevel() != 0) mesh.dump("before");
  mapTexture(mesh, cameras, dataY);
  if (getDebugLevel() != 0) mesh.dump("after");
}

bool ImageStorage::makeMesh0() {
  reportLine("makeMesh0");
  const ScopeTimer timer("makeMesh0");
  const pnt made = newMessage(EndMessage);
  const pnt header = mesherHeader(volumeCube);
  if (getDebugLevel() != 0) header.dump("MInit::");
  resetGPGPUState();
  const std::unique_ptr<cChain> mesher(create_mesher());
  try {
    mesher->onEvent(header);
    reportLine("init ok");
    forEachVolumeSlice([&](const pnt& slice) { mesher->onEvent(slice); });
    try {
      mesher->onEvent(made);
    } catch (const char*) {
      reportLine("error create mesh");
      return false;
    }
    if (getDebugLevel() != 0) writeDebugObj(made);
    const pnt& meshes = made.child("meshes");
    if (meshes.rNsa().size() == 0) raiseError("[%s] not found", "meshes");
    const pnt mesh = meshes.item(0);
    mesh.addArray("textc", cArray(tFloat, 3, mesh.child("vert").rCa().ny, 1));
    textureMesh(mesh);
  } catch (const char* e) {
    reportError(e);
    return false;
  }
  if (getDebugLevel() != 0) made.dump("result::");
  result = made;
  return true;
}
