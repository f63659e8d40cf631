#include "mesh/io/assimp_export.h"

#include <assimp/Exporter.hpp>
#include <assimp/IOStream.hpp>
#include <assimp/IOSystem.hpp>
#include <cassert>
#include <cstring>
#include <map>

#include "mesh/io/export_3ds.h"
#include "mesh/io/model_scene.h"
#include "mesh/io/model_units.h"
#include "mesh/io/ply_writer.h"
#include "mesh/mesh_tree.h"
#include "quorel/atomic_file_set.h"
#include "quorel/error.h"

namespace quorel {

namespace {

// One file the exporter writes, kept in memory: the exporters seek (the
// binary glTF writes its header last), and nothing may reach the disk
// before every file of the set is complete.
class MemoryStream : public Assimp::IOStream {
 public:
  explicit MemoryStream(std::string& bytes) : bytes_(bytes) {}
  size_t Read(void*, size_t, size_t) override { return 0; }
  size_t Write(const void* buffer, size_t size, size_t count) override {
    const std::size_t n = size * count;
    if (position_ + n > bytes_.size()) bytes_.resize(position_ + n);
    std::memcpy(bytes_.data() + position_, buffer, n);
    position_ += n;
    return count;
  }
  aiReturn Seek(size_t offset, aiOrigin origin) override {
    const std::size_t base = origin == aiOrigin_SET ? 0 : origin == aiOrigin_CUR ? position_ : bytes_.size();
    position_ = base + offset;
    if (position_ > bytes_.size()) bytes_.resize(position_);
    return aiReturn_SUCCESS;
  }
  size_t Tell() const override { return position_; }
  size_t FileSize() const override { return bytes_.size(); }
  void Flush() override {}

 private:
  std::string& bytes_;
  std::size_t position_ = 0;
};

// The files of one export by the names the exporter gave them.
class MemoryFiles : public Assimp::IOSystem {
 public:
  bool Exists(const char* path) const override { return files_.contains(path); }
  char getOsSeparator() const override { return '/'; }
  Assimp::IOStream* Open(const char* path, const char* mode) override {
    if (std::strchr(mode, 'w') == nullptr) return nullptr;  // an export reads nothing
    std::string& bytes = files_[path];
    bytes.clear();
    return std::make_unique<MemoryStream>(bytes).release();  // the exporter closes it through Close
  }
  void Close(Assimp::IOStream* stream) override { std::unique_ptr<Assimp::IOStream> closing(stream); }
  const std::map<std::string, std::string>& files() const { return files_; }

 private:
  std::map<std::string, std::string> files_;
};

// The library's exporter of each format it writes for us.
const char* exporterOf(ModelFormat format) {
  switch (format) {
    case ModelFormat::Glb: return "glb2";
    case ModelFormat::Obj: return "obj";
    case ModelFormat::Stl: return "stlb";
    default: assert(!"a format the library's exporters write"); return "";
  }
}

SceneContent contentFor(ModelFormat format, const MeshTexture& texture, const std::string& textureName,
                        const ModelUnits& units) {
  SceneContent content;
  content.millimetresPerCell = units.cellMillimetres;
  switch (format) {
    case ModelFormat::Glb:
      content.yUp = true;
      if (texture.image != nullptr) {
        content.textureReference = "*0";
        content.embeddedJpeg = textureJpeg(texture);
      }
      break;
    case ModelFormat::Obj:
      if (texture.image != nullptr) content.textureReference = textureName;
      break;
    case ModelFormat::Ply:
      content.vertexColours = true;
      if (texture.image != nullptr) content.textureReference = textureName;
      break;
    default:  // STL: geometry only
      content.textureCoordinates = false;
      break;
  }
  return content;
}

std::string fileNameOf(const std::string& path) { return path.substr(directoryOf(path).size()); }

// The files the library's exporter writes for the scene, by the names it
// gives them (the model's, and an .mtl beside an .obj).
std::map<std::string, std::string> exportedFiles(const aiScene& scene, ModelFormat format, const std::string& modelName,
                                                 const std::string& path) {
  Assimp::Exporter exporter;
  auto files = std::make_unique<MemoryFiles>();
  MemoryFiles& written = *files;
  exporter.SetIOHandler(files.release());  // the exporter owns its IO handler
  if (exporter.Export(&scene, exporterOf(format), modelName) != aiReturn_SUCCESS) {
    raiseError("%s: the %s writer failed: %s", path.c_str(), suffixOf(format), exporter.GetErrorString());
  }
  return written.files();
}

}  // namespace

void saveExported(const pnt& root, const std::string& path, ModelFormat format, const ModelUnits& units) {
  checkWritableModel(root);
  const MeshTexture texture = lastTextureOf(writerMeshList(root));
  // The model's own file first: a target that cannot be saved stops the
  // save before anything else is made, and the companions go beside the
  // file the model really is.
  AtomicFileSet set;
  AtomicFile& model = set.add(path);
  const std::string textureName = textureNameFor(model.destination());
  // An .mtl and a PLY header name their companions on one line of text.
  if (textureName.find_first_of("\r\n") != std::string::npos)
    raiseError("%s: a name with a line break cannot be named inside a %s file", path.c_str(), suffixOf(format));
  const SceneContent content = contentFor(format, texture, textureName, units);
  const std::unique_ptr<aiScene> scene = sceneOfModel(root, content);

  const std::string modelName = fileNameOf(model.destination());
  const std::map<std::string, std::string> files =
      format == ModelFormat::Ply
          ? std::map<std::string, std::string>{{modelName, plyBytes(*scene, content.textureReference)}}
          : exportedFiles(*scene, format, modelName, path);
  for (const auto& [name, bytes] : files) {
    AtomicFile& file = name == modelName ? model : set.addBesideFirst(name);
    file.write(bytes.data(), bytes.size());
  }
  if ((format == ModelFormat::Obj || format == ModelFormat::Ply) && texture.image != nullptr) {
    const std::string jpeg = textureJpeg(texture);
    set.addBesideFirst(textureName).write(jpeg.data(), jpeg.size());
  }
  set.commit();
}

}  // namespace quorel
