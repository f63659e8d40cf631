#include "mesh/io/assimp_import.h"

#include <assimp/DefaultIOSystem.h>
#include <assimp/DefaultLogger.hpp>
#include <assimp/LogStream.hpp>
#include <assimp/config.h>
#include <assimp/postprocess.h>
#include <sys/stat.h>

#include <algorithm>
#include <assimp/Importer.hpp>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>

#include "mesh/io/gltf_check.h"
#include "mesh/io/isolated_call.h"
#include "mesh/io/model_limits.h"
#include "mesh/io/model_units.h"
#include "mesh/io/ply_header.h"
#include "mesh/io/scene_model.h"
#include "mesh/io/stl_reader.h"
#include "quorel/atomic_file.h"
#include "quorel/bio.h"
#include "quorel/error.h"
#include "quorel/regular_file.h"

namespace quorel {

namespace {

// A reader that has not answered by then is taken to loop: a minute, and
// for a large file a second more a MiB (the library reads a large text
// file and welds its vertices at about 3 MiB a second on a busy machine).
int readerSeconds(uint64_t fileBytes) { return 60 + static_cast<int>(fileBytes >> 20); }
// What the reader may map: the library holds the file, its own arrays of
// every corner and the reply at once (about 12 bytes a byte of text).
std::size_t readerMemoryBytes(uint64_t fileBytes) { return (std::size_t{2} << 30) + 40 * fileBytes; }
// The largest reply: a model of 256 MiB of file cannot need more.
constexpr std::size_t kMostReplyBytes = std::size_t{1} << 30;  // also what a memory stream takes
constexpr std::size_t kMostTextureFileBytes = std::size_t{64} << 20;

// A texture file beside the model: a relative name without "..", a regular
// file of sane size. Raises the reason it is not read.
std::string readTextureBeside(const std::string& modelPath, const std::string& reference) {
  if (reference.empty()) raiseError("no file named");
  if (reference.starts_with('/')) raiseError("an absolute path is not read");
  for (const auto& part : std::filesystem::path(reference))
    if (part == "..") raiseError("a path with \"..\" is not read");
  const std::string path = directoryOf(modelPath) + reference;
  if (const std::optional<std::string> problem = notRegularFile(path)) raiseError("%s", problem->c_str());
  std::error_code error;
  if (std::filesystem::file_size(path, error) > kMostTextureFileBytes || error) raiseError("larger than 64 MiB");
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (!in) raiseError("cannot be read");
  return bytes.str();
}

// Why a file the model names (an .mtl, a glTF's buffer) may not be read:
// it must lie in the model's folder (no absolute path elsewhere, no ".."
// out of it), be a regular file (not /dev/zero or a FIFO, which would hold
// the reader) and be no larger than the model itself may be.
std::optional<std::string> sideFileProblem(const std::filesystem::path& folder, const std::string& path,
                                           uint64_t mostBytes) {
  const std::filesystem::path inside = std::filesystem::path(path).lexically_normal().lexically_relative(folder);
  if (inside.empty() || *inside.begin() == "..") return "outside the model's folder";
  if (std::optional<std::string> problem = notRegularFile(path)) return problem;
  std::error_code error;
  if (std::filesystem::file_size(path, error) > mostBytes || error) return "larger than " + byteLimitText(mostBytes);
  return std::nullopt;
}

// The library opens the files a model names itself, through this: each
// one it may not read is refused and noted.
class SideFiles : public Assimp::DefaultIOSystem {
 public:
  SideFiles(const std::string& modelPath, uint64_t mostBytes, std::vector<std::string>& refused)
      : model_(std::filesystem::path(modelPath).lexically_normal()),
        folder_(model_.has_parent_path() ? model_.parent_path() : std::filesystem::path(".")),
        mostBytes_(mostBytes),
        refused_(refused) {}
  // Anything there counts, so that Open is asked and says why it refuses.
  bool Exists(const char* path) const override {
    struct stat info {};
    return ::lstat(path, &info) == 0;
  }
  Assimp::IOStream* Open(const char* path, const char* mode) override {
    if (std::filesystem::path(path).lexically_normal() != model_) {
      if (const std::optional<std::string> problem = sideFileProblem(folder_, path, mostBytes_)) {
        const std::string line = std::string(path) + ": " + *problem;
        if (std::find(refused_.begin(), refused_.end(), line) == refused_.end()) refused_.push_back(line);
        return nullptr;
      }
    }
    return DefaultIOSystem::Open(path, mode);
  }

 private:
  std::filesystem::path model_, folder_;
  uint64_t mostBytes_;
  std::vector<std::string>& refused_;
};

// The library's warnings that something of the file was dropped (faces
// with indices out of range, a count that does not fit the primitive).
class DroppedItems : public Assimp::LogStream {
 public:
  explicit DroppedItems(std::vector<std::string>& losses) : losses_(losses) {}
  void write(const char* message) override {
    std::string_view text(message);
    if (text.find("dropped") == std::string_view::npos) return;
    if (const std::size_t cut = text.find(": "); text.starts_with("Warn") && cut != std::string_view::npos)
      text.remove_prefix(cut + 2);
    while (text.ends_with('\n')) text.remove_suffix(1);
    losses_.emplace_back(text);
  }

 private:
  std::vector<std::string>& losses_;
};

std::string joined(const std::vector<std::string>& lines, const char* separator) {
  std::string text;
  for (const std::string& line : lines) text += (text.empty() ? "" : separator) + line;
  return text;
}

// The glTF node hierarchy is checked before the library builds it.
void checkGltfFile(const std::string& path, ModelFormat format) {
  if (format != ModelFormat::Glb && format != ModelFormat::Gltf) return;
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  const std::string whole = bytes.str();
  const std::string_view json = gltfJsonOf(whole, format);
  if (!json.empty()) checkGltfNodes(json);
}

// The reader process's work: the model as intern bytes, with the losses
// under "losses" (one a line).
std::string parsedModelBytes(const std::string& path, ModelFormat format, double millimetresPerCell) {
  checkGltfFile(path, format);
  std::vector<std::string> refused, losses;
  Assimp::DefaultLogger::create(nullptr, Assimp::Logger::NORMAL, 0);
  Assimp::DefaultLogger::get()->attachStream(std::make_unique<DroppedItems>(losses).release(),  // the logger owns it
                                             Assimp::Logger::Warn);
  Assimp::Importer importer;
  // The importer owns it.
  importer.SetIOHandler(std::make_unique<SideFiles>(path, mostModelFileBytes(format), refused).release());
  // Vertices come back shared as the tree had them: OBJ repeats them per
  // face corner, STL per triangle (whose face normals are dropped first, so
  // that only the positions decide).
  unsigned steps = aiProcess_ValidateDataStructure | aiProcess_JoinIdenticalVertices;
  if (format == ModelFormat::Stl) {
    importer.SetPropertyInteger(AI_CONFIG_PP_RVC_FLAGS, aiComponent_NORMALS);
    steps |= aiProcess_RemoveComponent;
  }
  const aiScene* scene = importer.ReadFile(path, steps);
  if (scene == nullptr && !refused.empty()) raiseError("%s (%s)", joined(refused, "; ").c_str(), importer.GetErrorString());
  if (scene == nullptr) raiseError("%s", importer.GetErrorString());
  for (const std::string& file : refused) losses.push_back(file + ", not read");
  const bool yUp = format == ModelFormat::Glb || format == ModelFormat::Gltf;
  pnt model = modelOfScene(
      *scene, yUp, millimetresPerCell, [&](const std::string& reference) { return readTextureBeside(path, reference); },
      losses);
  if (!losses.empty()) model.addString("losses", joined(losses, "\n"));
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

pnt readExchangeModel(const std::string& path, ModelFormat format, std::vector<std::string>& losses,
                      const ModelUnits& units) {
  if (const std::optional<std::string> problem = notRegularFile(path))
    raiseError("%s: %s", path.c_str(), problem->c_str());
  std::error_code error;
  const uint64_t size = std::filesystem::file_size(path, error);
  const uint64_t mostBytes = mostModelFileBytes(format);
  if (size > mostBytes) raiseError("%s: larger than %s", path.c_str(), byteLimitText(mostBytes).c_str());
  if (format == ModelFormat::Ply) checkPlyCounts(path, size);
  if (format == ModelFormat::Stl && isBinaryStl(path)) return readBinaryStl(path, units);
  const double millimetresPerCell = format == ModelFormat::Obj && isBoardCellObj(path) ? 1.0 : units.cellMillimetres;
  const std::string what = path + ": the " + suffixOf(format) + " reader";
  const std::string bytes = runIsolated(
      what, [&] { return parsedModelBytes(path, format, millimetresPerCell); }, readerSeconds(size), kMostReplyBytes,
      readerMemoryBytes(size));
  pnt root;
  BIOM in(bytes.data(), static_cast<int>(bytes.size()));
  root.read(in);
  if (root.type() != tNameSpace || !root.has("meshes")) raiseError("%s: no mesh found in it", path.c_str());
  pnt lost;
  if (root.find("losses", lost) && lost.type() == tString) {
    std::istringstream lines(lost.rString());
    for (std::string line; std::getline(lines, line);) losses.push_back(line);
  }
  root.remove("losses", false);
  shareTexture(root);
  return root;
}

}  // namespace quorel
