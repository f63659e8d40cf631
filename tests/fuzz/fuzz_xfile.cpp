// libFuzzer target: the .x reader on arbitrary bytes, followed by the model
// checks that every load runs. It must never crash, hang or over-allocate.

#include <cstddef>
#include <cstdint>
#include <iostream>
#include <sstream>

#include "quorel/diag.h"
#include "mesh/mesh_tree.h"
#include "mesh/io/mesh_gathering.h"
#include "mesh/io/x_reader.h"

namespace quorel {

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static std::ostringstream sink;
  static DiagRedirect quiet(sink);
  sink.str("");
  XFileReader reader(std::make_unique<std::istringstream>(std::string(reinterpret_cast<const char*>(data), size)));
  pnt root;
  std::streambuf* err = std::cerr.rdbuf(sink.rdbuf());
  const int result = reader.parse(root);
  std::cerr.rdbuf(err);
  // A read that stopped early still loads when it completed a mesh.
  if (result != 0 && countMeshes(root) == 0) return 0;
  try {
    validateModel(findMeshNode(root));
  } catch (const char*) {
  }
  return 0;
}

}  // namespace quorel
