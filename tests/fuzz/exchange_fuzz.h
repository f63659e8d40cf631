#pragma once
// The body of the exchange-format fuzz targets: the bytes saved as a file
// with the format's suffix, read as model loading reads it (the library's
// parse in its reader process, the reply read back), then the model checks
// of every load. Neither may crash, hang or over-allocate here.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "mesh/io/assimp_import.h"
#include "mesh/mesh_tree.h"
#include "quorel/diag.h"

namespace quorel {

inline int fuzzExchangeReader(const uint8_t* data, std::size_t size, const char* suffix, ModelFormat format) {
  static std::ostringstream sink;
  static DiagRedirect quiet(sink);
  static const std::string path = "/tmp/quorel-fuzz-" + std::to_string(::getpid()) + suffix;
  sink.str("");
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  try {
    std::vector<std::string> losses;
    validateModel(readExchangeModel(path, format, losses, ModelUnits{}));
  } catch (const char*) {
  }
  return 0;
}

}  // namespace quorel
