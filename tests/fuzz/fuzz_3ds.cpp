// libFuzzer target: the .3ds import on arbitrary bytes, then the model
// checks of every load. It must never crash, hang or over-allocate.

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "quorel/diag.h"
#include "mesh/io/loader_3ds.h"
#include "mesh/mesh_tree.h"

namespace quorel {

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static std::ostringstream sink;
  static DiagRedirect quiet(sink);
  sink.str("");
  pnt root = pnt::make(tNameSpace);
  try {
    Loader3ds::loadBytes(std::string(reinterpret_cast<const char*>(data), size), root);
    if (root.has("meshes")) validateModel(root);
  } catch (const char*) {
  }
  return 0;
}

}  // namespace quorel
