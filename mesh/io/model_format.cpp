/*
 * Maps model formats to file suffixes through one table and judges a file's format from its first
 * bytes and size. saveFormatOf and nameFormatOf scan kSuffixes for the first matching suffix, and
 * suffixOf and formatDescription look up by format. exchangeFormatOf and modelFormatOf read at
 * most kSniffedBytes through readStart and pass them to the shared checks of
 * exchangeFormatOfStart. modelFormatOf also tries the .3ds and .x signatures and a full intern
 * load.
 */
#include "mesh/io/model_format.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "mesh/io/model_loading.h"
#include "quorel/intern.h"

namespace quorel {

namespace {

// Enough for every signature checked here. The binary STL triangle count sits at bytes 80 to 83.
constexpr std::size_t kSniffedBytes = 84;  // a binary STL's header and count
constexpr std::size_t kLeastSniffedBytes = 12;
constexpr uint16_t k3dsPrimaryChunk = 0x4D4D;
constexpr uint64_t kStlHeaderBytes = 84;
constexpr uint64_t kStlTriangleBytes = 50;

struct Suffix {
  const char* text;
  ModelFormat format;
  bool written;
  const char* description;
};
// `written` marks the suffixes a save accepts. Only .gltf is read but not written. The lookups
// below return the first entry that matches.
constexpr Suffix kSuffixes[] = {
    {".obj", ModelFormat::Obj, true, "OBJ with its .mtl and JPEG texture"},
    {".x", ModelFormat::X, true, ".x text"},
    {".3ds", ModelFormat::ThreeDs, true, ".3ds with its JPEG texture"},
    {".ns", ModelFormat::Intern, true, "intern tree"},
    {".glb", ModelFormat::Glb, true, "binary glTF, texture inside"},
    {".gltf", ModelFormat::Gltf, false, "glTF text"},
    {".ply", ModelFormat::Ply, true, "binary PLY with its JPEG texture"},
    {".stl", ModelFormat::Stl, true, "binary STL, no texture"}};

// Only `text` is lowered, so every suffix passed in must already be lower case, as all of
// kSuffixes is.
bool endsWithNoCase(std::string_view text, std::string_view suffix) {
  if (text.size() < suffix.size()) return false;
  const std::string_view end = text.substr(text.size() - suffix.size());
  for (std::size_t i = 0; i < suffix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(end[i])) != suffix[i]) return false;
  return true;
}

// The first bytes (up to kSniffedBytes) and the size of a regular file
// (others could block or never end); false when it holds fewer than
// `least`.
bool readStart(const std::string& path, std::string& start, uint64_t& size, std::size_t least) {
  // The error_code overload reports a missing or unreadable path as false instead of throwing.
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return false;
  // Opening at the end lets tellg give the file's size before seeking back to read the start.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return false;
  const std::streamoff end = in.tellg();
  if (end < static_cast<std::streamoff>(least)) return false;
  size = static_cast<uint64_t>(end);
  start.resize(static_cast<std::size_t>(std::min<uint64_t>(size, kSniffedBytes)));
  in.seekg(0);
  return static_cast<bool>(in.read(start.data(), static_cast<std::streamsize>(start.size())));
}

// Builds the value from the last byte down. Bytes 0x4D 0x4D give 0x4D4D, and 2C 01 00 00 gives
// 300.
uint32_t littleEndian(const char* bytes, int count) {
  uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = (value << 8) | static_cast<uint8_t>(bytes[i]);
  return value;
}

std::optional<ModelFormat> exchangeFormatOfStart(const std::string& path, std::string_view start, uint64_t size) {
  // A binary glTF needs the magic "glTF", version 2 at byte 4, and a total length at byte 8 equal
  // to the file's size.
  if (start.size() >= kLeastSniffedBytes && start.starts_with("glTF") && littleEndian(start.data() + 4, 4) == 2 &&
      littleEndian(start.data() + 8, 4) == size)
    return ModelFormat::Glb;
  if (start.starts_with("ply\n") || start.starts_with("ply\r\n")) return ModelFormat::Ply;
  // Only when all 84 bytes were read. Two triangles give 84 + 50 x 2 = 184 bytes. The count is
  // widened to 64 bits before the multiplication, so a large count cannot wrap.
  if (start.size() == kSniffedBytes &&
      size == kStlHeaderBytes + kStlTriangleBytes * uint64_t{littleEndian(start.data() + 80, 4)})
    return ModelFormat::Stl;
  if (endsWithNoCase(path, ".stl") && start.starts_with("solid")) return ModelFormat::Stl;
  // Leading blanks before a glTF text's "{" are skipped. A start of only blanks gives npos and no
  // Gltf.
  const std::size_t text = start.find_first_not_of(" \t\r\n");
  if (endsWithNoCase(path, ".gltf") && text != std::string_view::npos && start[text] == '{') return ModelFormat::Gltf;
  if (endsWithNoCase(path, ".obj")) return ModelFormat::Obj;
  return std::nullopt;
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

std::optional<ModelFormat> saveFormatOf(const std::string& path) {
  // .gltf is skipped because it is not written.
  for (const Suffix& suffix : kSuffixes)
    if (suffix.written && endsWithNoCase(path, suffix.text)) return suffix.format;
  return std::nullopt;
}

std::optional<ModelFormat> nameFormatOf(const std::string& path) {
  for (const Suffix& suffix : kSuffixes)
    if (endsWithNoCase(path, suffix.text)) return suffix.format;
  return std::nullopt;
}

const char* suffixOf(ModelFormat format) {
  for (const Suffix& suffix : kSuffixes)
    if (suffix.format == format) return suffix.text;
  return "";
}

const char* formatDescription(ModelFormat format) {
  for (const Suffix& suffix : kSuffixes)
    if (suffix.format == format) return suffix.description;
  return "";
}

// Must list the same suffixes as the `written` entries of kSuffixes.
const char* savableSuffixes() { return ".obj, .x, .3ds, .ns, .glb, .ply or .stl"; }

bool isExchangeFormat(ModelFormat format) {
  return format == ModelFormat::Obj || format == ModelFormat::Glb || format == ModelFormat::Gltf ||
         format == ModelFormat::Ply || format == ModelFormat::Stl;
}

std::optional<ModelFormat> exchangeFormatOf(const std::string& path) {
  std::string start;
  uint64_t size = 0;
  // Least 0: a file of any length is judged, so a short .obj or PLY file still counts.
  if (!readStart(path, start, size, 0)) return std::nullopt;
  return exchangeFormatOfStart(path, start, size);
}

const char* modelFormatOf(const std::string& path) {
  std::string start;
  uint64_t size = 0;
  // Least 12 keeps the bytes read at 0 to 11 in range for the checks below. A shorter file gives
  // null here even where exchangeFormatOf would name it.
  if (!readStart(path, start, size, kLeastSniffedBytes)) return nullptr;
  // The primary chunk is a 2-byte id followed by a 4-byte length that must equal the file's size.
  if (littleEndian(start.data(), 2) == k3dsPrimaryChunk && littleEndian(start.data() + 2, 4) == size) return ".3ds";
  const std::string_view bytes(start);
  if (bytes.starts_with("xof ")) {
    // The format field is the four bytes from offset 8, after "xof " and the version.
    for (const std::string_view format : {"txt ", "bin ", "tzip", "bzip"})
      if (bytes.substr(8, 4) == format) return ".x";
  }
  // Loads the whole file, unlike the checks around it, which look only at its first bytes.
  if (isInternModel(path)) return "intern tree";
  if (const std::optional<ModelFormat> format = exchangeFormatOfStart(path, bytes, size)) return suffixOf(*format);
  return nullptr;
}

}  // namespace quorel
