/*
 * Estimates, from a PLY header alone, the least number of bytes its elements need and compares
 * that with what the file holds after the header. The text is read line by line. Each "element"
 * line closes the previous element's count-times-item-size term into the running total, and
 * "property" lines add to the current item's size in binary files. Everything up to "end_header"
 * is checked, and a missing end or an overlong header raises before the library is given the file.
 */
#include "mesh/io/ply_header.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include "quorel/error.h"

namespace quorel {

namespace {

// Bytes of one PLY property value in a binary file; 0 for an unknown type.
std::size_t plyTypeBytes(const std::string& type) {
  // The keys are PLY's scalar type names, both the classic and the sized spellings.
  static const std::map<std::string, std::size_t, std::less<>> sizes = {
      {"char", 1},  {"uchar", 1},   {"int8", 1},   {"uint8", 1},  {"short", 2}, {"ushort", 2},
      {"int16", 2}, {"uint16", 2},  {"int", 4},    {"uint", 4},   {"int32", 4}, {"uint32", 4},
      {"float", 4}, {"float32", 4}, {"double", 8}, {"float64", 8}};
  const auto it = sizes.find(type);
  return it == sizes.end() ? 0 : it->second;
}

}  // namespace

void checkPlyCounts(const std::string& path, uint64_t fileSize) {
  constexpr std::size_t kMostHeaderBytes = 1 << 16;
  std::ifstream in(path, std::ios::binary);
  std::string line, format;
  uint64_t header = 0;
  // long double keeps count × size from overflowing for counts near the integer limits.
  long double needed = 0, count = 0, itemBytes = 0;
  // An element without properties still counts one byte per item. Before the first element the
  // count is 0, so this adds nothing.
  const auto closeElement = [&] { needed += count * (itemBytes == 0 ? 1 : itemBytes); };
  while (std::getline(in, line) && header < kMostHeaderBytes) {
    // One byte is added for the newline that getline drops.
    header += line.size() + 1;
    std::istringstream words(line);
    std::string word;
    words >> word;
    if (word == "end_header") {
      closeElement();
      // The byte total is compared with the bytes after the header. For example, a binary "element
      // vertex 1000" with three float properties needs 12000 bytes.
      if (needed > static_cast<long double>(fileSize - std::min(fileSize, header)))
        raiseError("%s: the PLY header announces more items than the file holds", path.c_str());
      return;
    }
    if (word == "format") words >> format;
    if (word == "element") {
      closeElement();
      std::string name;
      words >> name >> count;
      // In text files, properties are not added; each item counts a flat 2 bytes.
      itemBytes = format == "ascii" ? 2 : 0;  // a number and a separator at least
      if (!words || count < 0) raiseError("%s: a PLY element without a count", path.c_str());
    }
    if (word == "property" && format != "ascii") {
      std::string type;
      words >> type;
      // For a list, the word after "list" is the count type, and only that is added: the least a
      // list takes is its count, with zero entries. Unknown types add 0.
      itemBytes += plyTypeBytes(type == "list" ? (words >> type, type) : type);
    }
  }
  // Without its end the library waits for more header and never answers.
  if (header >= kMostHeaderBytes) raiseError("%s: the PLY header does not end within 64 KiB", path.c_str());
  // The loop also ends here when the file cannot be opened, because getline fails on the first
  // line.
  raiseError("%s: the PLY header is cut: the file ends before \"end_header\"", path.c_str());
}

}  // namespace quorel
