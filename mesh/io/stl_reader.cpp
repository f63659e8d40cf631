/*
 * Reads a binary STL in one streaming pass. recordCount accepts the file only when its size
 * matches the header's triangle count exactly. readBinaryStl then reads records in batches, welds
 * corners whose coordinate bits are identical through a hash map to vertex indices, scales them
 * into cells, and wraps the single resulting mesh in a model root. isBinaryStl uses the same size
 * test to choose this reader over the library's text STL reader.
 */
#include "mesh/io/stl_reader.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <algorithm>
#include <fstream>
#include <unordered_map>
#include <vector>

#include "mesh/io/model_units.h"
#include "quorel/error.h"

namespace quorel {

namespace {

// The 84 header bytes are 80 free bytes plus a 4-byte triangle count. Each 50-byte record holds a
// 12-byte normal, three 12-byte corners and a 2-byte attribute.
constexpr uint64_t kHeaderBytes = 84, kRecordBytes = 50;
// 65536 records make a 3.2 MB read buffer.
constexpr std::size_t kRecordsARead = 1 << 16;

uint32_t littleEndian32(const char* p) {
  uint32_t value = 0;
  // The value is assembled from the highest byte down, so the result does not depend on the host's
  // byte order.
  for (int k = 3; k >= 0; --k) value = value << 8 | static_cast<unsigned char>(p[k]);
  return value;
}

float littleEndianFloat(const char* p) {
  const uint32_t bits = littleEndian32(p);
  float value = 0;
  // The 32 bits are reinterpreted as an IEEE float, not converted numerically.
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// A corner by the bits of its coordinates: the weld is by exact position.
using Position = std::array<uint32_t, 3>;
struct PositionHash {
  std::size_t operator()(const Position& p) const {
    uint64_t h = 1469598103934665603ull;
    // Each coordinate's bits are mixed into the hash in turn, then the high bits are folded into
    // the low ones.
    for (const uint32_t v : p) h = (h ^ v) * 1099511628211ull;
    return static_cast<std::size_t>(h ^ (h >> 29));
  }
};

// The triangle count the header names, when the size fits it.
std::optional<uint32_t> recordCount(const std::string& path, std::ifstream& in) {
  char header[kHeaderBytes];
  // On success the stream is left just after the header, at the first record.
  if (!in.read(header, kHeaderBytes)) return std::nullopt;
  std::error_code error;
  const uint64_t size = std::filesystem::file_size(path, error);
  const uint32_t count = littleEndian32(header + 80);
  // The size must match exactly: a count of 2 requires exactly 184 bytes. Files with trailing
  // bytes and text STL files fail this test.
  if (error || size != kHeaderBytes + kRecordBytes * uint64_t{count}) return std::nullopt;
  return count;
}

}  // namespace

bool isBinaryStl(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return in && recordCount(path, in).has_value();
}

pnt readBinaryStl(const std::string& path, const ModelUnits& units) {
  std::ifstream in(path, std::ios::binary);
  if (!in) raiseError("%s: %s", path.c_str(), std::strerror(errno));
  const std::optional<uint32_t> count = recordCount(path, in);
  if (!count) raiseError("%s: not a binary STL", path.c_str());
  if (*count == 0) raiseError("%s: no mesh found in it", path.c_str());
  const auto scale = static_cast<float>(1.0 / units.cellMillimetres);
  std::unordered_map<Position, int32_t, PositionHash> index;
  // Space is reserved assuming that welding roughly halves the corner count.
  index.reserve(*count / 2 + 16);
  std::vector<float> vert;
  std::vector<int32_t> verti;
  verti.reserve(3 * std::size_t{*count});
  std::vector<char> records(kRecordsARead * kRecordBytes);
  for (uint32_t done = 0; done < *count;) {
    const auto batch = static_cast<uint32_t>(std::min<uint64_t>(kRecordsARead, *count - done));
    if (!in.read(records.data(), static_cast<std::streamsize>(batch * kRecordBytes)))
      raiseError("%s: cut short at triangle %u", path.c_str(), done);
    for (uint32_t r = 0; r < batch; ++r) {
      // Each record's corners follow its 12-byte normal, which is never read. The 2-byte attribute
      // is skipped by the 50-byte stride.
      const char* corner = records.data() + r * kRecordBytes + 12;  // after the facet normal
      for (int c = 0; c < 3; ++c, corner += 12) {
        const Position key{littleEndian32(corner), littleEndian32(corner + 4), littleEndian32(corner + 8)};
        // A new position takes the next free vertex index; a repeated one reuses its first index.
        // Because the key is the raw bits, +0.0 and -0.0 stay separate corners.
        const auto [it, added] = index.try_emplace(key, static_cast<int32_t>(vert.size() / 3));
        if (added) {
          // Coordinates are stored in cells: 38.1 mm at 19.05 mm per cell gives 2.
          for (int k = 0; k < 3; ++k) vert.push_back(littleEndianFloat(corner + 4 * k) * scale);
        }
        verti.push_back(it->second);
      }
    }
    done += batch;
  }
  pnt mesh = pnt::make(tNameSpace);
  mesh.addString("name", "stl");
  cArray positions(tFloat, 3, static_cast<int32_t>(vert.size() / 3), 1);
  std::memcpy(positions.data(), vert.data(), vert.size() * sizeof(float));
  mesh.addArray("vert", positions);
  // There is one row of three corner indices for each record, so the row count is the header's
  // count.
  cArray corners(tInt, 3, static_cast<int32_t>(*count), 1);
  std::memcpy(corners.data(), verti.data(), verti.size() * sizeof(int32_t));
  mesh.addArray("verti", corners);
  pnt root = pnt::make(tNameSpace);
  root.addString("name", "ROOT");
  cNameSpaceArray meshes;
  meshes.push_back(mesh);
  root.addNsa("meshes", meshes);
  return root;
}

}  // namespace quorel
