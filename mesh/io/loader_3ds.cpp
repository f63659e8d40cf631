/*
 * Reads the mesh objects of a .3ds file into the tree. ChunkReader gives bounds-checked
 * little-endian reads over a byte range, and next() splits off a sub-chunk only after checking its
 * length against the bytes left, so every nested reader stays inside its parent. readMeshes walks
 * the main chunk, editor sections and named objects; readObject, readTriangleMesh and the array
 * readers fill a MeshChunks, and only objects with a triangle mesh whose face indices lie below
 * its vertex count are kept. loadBytes parses everything before it changes root, then turns each
 * mesh into a map with meshMap.
 */
#include "mesh/io/loader_3ds.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "quorel/diag.h"
#include "quorel/error.h"

namespace quorel {

namespace {

// Chunk ids of the part of a .3ds file that holds the meshes.
enum : uint16_t {
  kMain = 0x4D4D,
  kEditor = 0x3D3D,
  kNamedObject = 0x4000,
  kTriangleMesh = 0x4100,
  kPointArray = 0x4110,
  kFaceArray = 0x4120,
  kMeshMatrix = 0x4160,
};

constexpr std::size_t kChunkHeader = 6;     // uint16 id, uint32 length (header included)
constexpr std::size_t kMaxObjectName = 64;  // terminator included, as lib3ds holds it
// Thrown as a bare const char* by every malformed-chunk check.
const char* const kLoadFailed = "***ERROR***\nLoading file failed: \n";

// A bounds-checked little-endian view of one chunk's bytes.
class ChunkReader {
 public:
  ChunkReader(const std::string& bytes, std::size_t begin, std::size_t end) : bytes_(bytes), pos_(begin), end_(end) {}

  bool atEnd() const { return pos_ >= end_; }
  std::size_t left() const { return end_ - pos_; }

  uint16_t u16() {
    need(2);
    const auto v = static_cast<uint16_t>(byte(0) | byte(1) << 8);
    pos_ += 2;
    return v;
  }
  uint32_t u32() {
    need(4);
    const uint32_t v = byte(0) | byte(1) << 8 | byte(2) << 16 | static_cast<uint32_t>(byte(3)) << 24;
    pos_ += 4;
    return v;
  }
  float f32() {
    const uint32_t bits = u32();
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
  }
  // Reads a zero-terminated string of at most maxBytes bytes, terminator included, and moves past
  // the terminator; with no zero in that range the data is malformed.
  std::string cString(std::size_t maxBytes) {
    const std::size_t limit = std::min(left(), maxBytes);
    const void* zero = std::memchr(bytes_.data() + pos_, 0, limit);
    if (zero == nullptr) throw kLoadFailed;
    const auto length = static_cast<std::size_t>(static_cast<const char*>(zero) - (bytes_.data() + pos_));
    std::string s = bytes_.substr(pos_, length);
    pos_ += length + 1;
    return s;
  }
  // The next sub-chunk: its id and a reader over its body; this reader moves past it.
  std::pair<uint16_t, ChunkReader> next() {
    const uint16_t id = u16();
    const uint32_t length = u32();
    // The length counts the 6-byte header, so 6 is an empty body and less fails; the subtraction
    // runs only after that check. With 20 bytes left, 26 fits and 27 fails.
    if (length < kChunkHeader || length - kChunkHeader > left()) throw kLoadFailed;
    ChunkReader body(bytes_, pos_, pos_ + (length - kChunkHeader));
    // The parent moves past the whole body whether or not the caller reads it, so unknown chunks
    // are skipped.
    pos_ += length - kChunkHeader;
    return {id, body};
  }

 private:
  void need(std::size_t n) const {
    if (left() < n) throw kLoadFailed;
  }
  uint32_t byte(std::size_t i) const { return static_cast<unsigned char>(bytes_[pos_ + i]); }

  const std::string& bytes_;
  std::size_t pos_, end_;
};

struct MeshChunks {
  std::string name;
  cArray ftm{tFloat, 16, 1, 1};
  cArray vert{tFloat, 3, 0, 1};
  cArray verti{tInt, 3, 0, 1};
  // Each flag lets its array be read once per mesh; a second copy fails.
  bool hasPoints = false, hasFaces = false, hasMatrix = false;
};

void readPoints(ChunkReader body, MeshChunks& mesh) {
  if (mesh.hasPoints) throw kLoadFailed;
  mesh.hasPoints = true;
  const uint16_t n = body.u16();
  // Three floats (12 bytes) per point must be present before any is read: 2 points need 24 bytes.
  // A 16-bit count keeps 12u * n from overflowing.
  if (body.left() < 12u * n) throw kLoadFailed;
  mesh.vert.init(tFloat, 3, n, 1);
  for (int i = 0; i < 3 * n; ++i) mesh.vert.as<float>()[i] = body.f32();
}

void readFaces(ChunkReader body, MeshChunks& mesh) {
  if (mesh.hasFaces) throw kLoadFailed;
  mesh.hasFaces = true;
  const uint16_t m = body.u16();
  // Eight bytes per face, three 16-bit corners and a 16-bit edge-flag word, checked before the
  // array is sized.
  if (body.left() < 8u * m) throw kLoadFailed;
  mesh.verti.init(tInt, 3, m, 1);
  for (int f = 0; f < m; ++f) {
    // Corners are unsigned 16-bit and so never negative; readObject checks them against the vertex
    // count.
    for (int c = 0; c < 3; ++c) mesh.verti.as<int32_t>()[3 * f + c] = body.u16();
    body.u16();  // edge flags
  }
  // Material groups and smoothing chunks follow: not needed.
}

void readMatrix(ChunkReader body, MeshChunks& mesh) {
  if (mesh.hasMatrix) throw kLoadFailed;
  mesh.hasMatrix = true;
  // The 12 floats fill columns 0..2 of the four rows; column 3 keeps the identity values
  // readObject stored, ending 0, 0, 0, 1.
  float* m = mesh.ftm.as<float>();
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 3; ++j) m[4 * i + j] = body.f32();
  }
}

void readTriangleMesh(ChunkReader body, MeshChunks& mesh) {
  // Sub-chunks other than the three arrays are skipped; a repeated array fails in its reader.
  while (!body.atEnd()) {
    auto [id, chunk] = body.next();
    if (id == kPointArray) readPoints(chunk, mesh);
    if (id == kFaceArray) readFaces(chunk, mesh);
    if (id == kMeshMatrix) readMatrix(chunk, mesh);
  }
}

void readObject(ChunkReader body, std::vector<MeshChunks>& meshes) {
  MeshChunks mesh;
  mesh.name = body.cString(kMaxObjectName);
  // The matrix starts as identity, so a mesh without a matrix chunk keeps it.
  const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  std::copy_n(identity, 16, mesh.ftm.as<float>());
  bool isMesh = false;
  while (!body.atEnd()) {
    auto [id, chunk] = body.next();
    if (id != kTriangleMesh) continue;  // lights, cameras
    // A second triangle-mesh chunk in one object fails.
    if (isMesh) throw kLoadFailed;
    isMesh = true;
    readTriangleMesh(chunk, mesh);
  }
  // Objects without a triangle mesh add nothing.
  if (!isMesh) return;
  const int32_t* t = mesh.verti.as<int32_t>();
  // Every stored face index must lie below the vertex count, or the load fails with a message
  // naming the mesh.
  for (int64_t i = 0; i < mesh.verti.count(); ++i) {
    if (t[i] >= mesh.vert.ny)
      raiseError("mesh '%s': face index %d past its %d vertices", mesh.name.c_str(), t[i], mesh.vert.ny);
  }
  meshes.push_back(std::move(mesh));
}

std::vector<MeshChunks> readMeshes(const std::string& bytes) {
  ChunkReader file(bytes, 0, bytes.size());
  // Only the first top-level chunk is read, and it must be the main chunk; any bytes after it are
  // ignored.
  auto [id, main] = file.next();
  if (id != kMain) throw kLoadFailed;
  std::vector<MeshChunks> meshes;
  while (!main.atEnd()) {
    auto [sectionId, section] = main.next();
    if (sectionId != kEditor) continue;  // version, key frames
    while (!section.atEnd()) {
      auto [objectId, object] = section.next();
      // Inside an editor section, only named objects are read.
      if (objectId == kNamedObject) readObject(object, meshes);
    }
  }
  return meshes;
}

pnt meshMap(MeshChunks&& mesh) {
  pnt map = pnt::make(tNameSpace);
  map.addString("name", mesh.name);
  // Each of the 16 matrix values is passed to traceCount with the label " pnt[i]".
  for (int i = 0; i < 16; ++i) traceCount(mesh.ftm.as<float>()[i], " pnt[" + std::to_string(i) + "]");
  // The arrays are moved into the map, leaving the MeshChunks empty.
  map.rNs().insert("ftm", tArray, pnt(varitype(std::move(mesh.ftm))));
  map.rNs().insert("vert", tArray, pnt(varitype(std::move(mesh.vert))));
  map.rNs().insert("verti", tArray, pnt(varitype(std::move(mesh.verti))));
  return map;
}

}  // namespace

int Loader3ds::loadBytes(const std::string& bytes, pnt& root) {
  if (root.type() != tNameSpace) raiseError("MustBe pnt ");
  // Every chunk is read and checked before root is inspected or changed, so a malformed file
  // leaves root untouched.
  std::vector<MeshChunks> meshes = readMeshes(bytes);
  if (root.has("name")) raiseError("[%s] already found", "name");
  // An existing "meshes" conflicts only when there are meshes to add.
  if (!meshes.empty() && root.has("meshes")) raiseError("[%s] already found", "meshes");
  cNameSpaceArray list;
  for (MeshChunks& mesh : meshes) list.push_back(meshMap(std::move(mesh)));
  root.addString("name", "ROOT");
  if (!list.empty()) root.addNsa("meshes", list);
  return 1;
}

int Loader3ds::load(pnt& root) const {
  std::error_code error;
  // status with an error_code does not throw; when it fails, exists() is false and the file is
  // reported as missing.
  const std::filesystem::file_status status = std::filesystem::status(fileName_, error);
  if (!std::filesystem::exists(status)) raiseError("***ERROR***\nFile don't exist: %s\n", fileName_.c_str());
  // The whole file is read into memory: only a regular file of bounded size.
  if (!std::filesystem::is_regular_file(status)) {
    raiseError("***ERROR***\nLoading file failed: %s is not a regular file\n", fileName_.c_str());
  }
  // On error file_size returns the largest uintmax_t value, so a size that cannot be read is
  // reported as too large.
  if (std::filesystem::file_size(fileName_, error) > kMax3dsFileBytes) {
    raiseError("***ERROR***\nLoading file failed: %s is larger than %lld bytes\n", fileName_.c_str(),
               static_cast<long long>(kMax3dsFileBytes));
  }
  std::ifstream in(fileName_, std::ios::binary);
  if (!in) raiseError("***ERROR***\nFile don't exist: %s\n", fileName_.c_str());
  // Reads the whole file; a read error sets bad() and counts as malformed data.
  const std::string bytes{std::istreambuf_iterator<char>(in), {}};
  if (in.bad()) throw kLoadFailed;
  return loadBytes(bytes, root);
}

}  // namespace quorel
