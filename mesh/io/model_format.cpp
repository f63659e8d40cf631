#include "mesh/io/model_format.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "mesh/io/model_loading.h"
#include "quorel/intern.h"

namespace quorel {

namespace {

constexpr std::size_t kSniffedBytes = 12;
constexpr uint16_t k3dsPrimaryChunk = 0x4D4D;

// The first bytes and the size of a regular file (others could block or
// never end); false when fewer bytes exist.
bool readStart(const std::string& path, std::array<char, kSniffedBytes>& start, uint64_t& size) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return false;
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return false;
  const std::streamoff end = in.tellg();
  if (end < static_cast<std::streamoff>(kSniffedBytes)) return false;
  size = static_cast<uint64_t>(end);
  in.seekg(0);
  return static_cast<bool>(in.read(start.data(), start.size()));
}

uint32_t littleEndian(const char* bytes, int count) {
  uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = (value << 8) | static_cast<uint8_t>(bytes[i]);
  return value;
}

bool isInternModel(const std::string& path) {
  try {
    findMeshNode(loadIntern(path));
    return true;
  } catch (const char*) {
    return false;  // not intern, or a tree without meshes
  }
}

}  // namespace

const char* modelFormatOf(const std::string& path) {
  std::array<char, kSniffedBytes> start{};
  uint64_t size = 0;
  if (!readStart(path, start, size)) return nullptr;
  if (littleEndian(start.data(), 2) == k3dsPrimaryChunk && littleEndian(start.data() + 2, 4) == size) return ".3ds";
  const std::string_view bytes(start.data(), start.size());
  if (bytes.starts_with("xof ")) {
    for (const std::string_view format : {"txt ", "bin ", "tzip", "bzip"})
      if (bytes.substr(8, 4) == format) return ".x";
  }
  return isInternModel(path) ? "intern tree" : nullptr;
}

}  // namespace quorel
