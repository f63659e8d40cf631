#include "mesh/io/assimp_import.h"

#include <assimp/DefaultIOSystem.h>
#include <assimp/config.h>
#include <assimp/postprocess.h>

#include <assimp/Importer.hpp>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>

#include "mesh/io/isolated_call.h"
#include "mesh/io/model_units.h"
#include "mesh/io/ply_header.h"
#include "mesh/io/scene_model.h"
#include "quorel/atomic_file.h"
#include "quorel/bio.h"
#include "quorel/error.h"
#include "quorel/regular_file.h"

namespace quorel {

namespace {

// A reader that has not answered by then is taken to loop.
constexpr int kReaderSeconds = 60;
// The largest reply: a model of 256 MiB of file cannot need more.
constexpr std::size_t kMostReplyBytes = std::size_t{1} << 30;  // also what a memory stream takes
constexpr std::size_t kMostTextureFileBytes = std::size_t{64} << 20;

// A texture file beside the model: a relative name without "..", a regular
// file of sane size.
std::optional<std::string> readTextureBeside(const std::string& modelPath, const std::string& reference) {
  if (reference.empty() || reference.starts_with('/')) return std::nullopt;
  for (const auto& part : std::filesystem::path(reference))
    if (part == "..") return std::nullopt;
  const std::string path = directoryOf(modelPath) + reference;
  if (notRegularFile(path)) return std::nullopt;
  std::error_code error;
  if (std::filesystem::file_size(path, error) > kMostTextureFileBytes || error) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (!in) return std::nullopt;
  return bytes.str();
}

// The library opens the files a model names (an .mtl, a glTF's buffers)
// itself: only regular files, so that a name such as /dev/zero or a FIFO
// cannot hold the reader.
class RegularFilesOnly : public Assimp::DefaultIOSystem {
 public:
  bool Exists(const char* path) const override { return !notRegularFile(path); }
  Assimp::IOStream* Open(const char* path, const char* mode) override {
    if (notRegularFile(path)) return nullptr;
    return DefaultIOSystem::Open(path, mode);
  }
};

// The reader process's work: the model as intern bytes.
std::string parsedModelBytes(const std::string& path, ModelFormat format, double millimetresPerCell) {
  Assimp::Importer importer;
  importer.SetIOHandler(std::make_unique<RegularFilesOnly>().release());  // the importer owns it
  // Vertices come back shared as the tree had them: OBJ repeats them per
  // face corner, STL per triangle (whose face normals are dropped first, so
  // that only the positions decide).
  unsigned steps = aiProcess_ValidateDataStructure | aiProcess_JoinIdenticalVertices;
  if (format == ModelFormat::Stl) {
    importer.SetPropertyInteger(AI_CONFIG_PP_RVC_FLAGS, aiComponent_NORMALS);
    steps |= aiProcess_RemoveComponent;
  }
  const aiScene* scene = importer.ReadFile(path, steps);
  if (scene == nullptr) raiseError("%s", importer.GetErrorString());
  const bool yUp = format == ModelFormat::Glb || format == ModelFormat::Gltf;
  const pnt model = modelOfScene(*scene, yUp, millimetresPerCell,
                                 [&](const std::string& reference) { return readTextureBeside(path, reference); });
  BIOBuffer out;
  model.write(out);
  return std::move(out.bytes());
}

// The root's texture, shared by every mesh with texture coordinates.
void shareTexture(const pnt& root) {
  pnt texture;
  if (!root.find("texture", texture)) return;
  for (const pnt& mesh : root.child("meshes").rNsa()) {
    if (mesh.type() != tNameSpace || !mesh.has("textc") || mesh.has("texture")) continue;
    mesh.rNs().insert("texture", tArray, texture);
    mesh.addInt("RGBA", 1);
  }
  root.remove("texture");
  root.remove("RGBA", false);
}

// The plain .obj text this system writes beside its other formats
// (writeObj: "g patient1" first) is in board cells; other OBJ files are
// taken to be in millimetres like the ones the exchange writer makes.
bool isBoardCellObj(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string first;
  std::getline(in, first);
  return first.starts_with("g patient");
}

}  // namespace

pnt readExchangeModel(const std::string& path, ModelFormat format) {
  if (const std::optional<std::string> problem = notRegularFile(path))
    raiseError("%s: %s", path.c_str(), problem->c_str());
  std::error_code error;
  const uint64_t size = std::filesystem::file_size(path, error);
  if (size > kMostExchangeFileBytes) raiseError("%s: larger than 256 MiB", path.c_str());
  if (format == ModelFormat::Ply) checkPlyCounts(path, size);
  const double millimetresPerCell = format == ModelFormat::Obj && isBoardCellObj(path) ? 1.0 : cellMillimetres();
  const std::string what = path + ": the " + suffixOf(format) + " reader";
  const std::string bytes = runIsolated(
      what, [&] { return parsedModelBytes(path, format, millimetresPerCell); }, kReaderSeconds, kMostReplyBytes);
  pnt root;
  BIOM in(bytes.data(), static_cast<int>(bytes.size()));
  root.read(in);
  if (root.type() != tNameSpace || !root.has("meshes")) raiseError("%s: no mesh found in it", path.c_str());
  shareTexture(root);
  return root;
}

}  // namespace quorel
