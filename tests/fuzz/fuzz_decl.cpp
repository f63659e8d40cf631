// Declaration text of any bytes: the parser returns a code and a tree (or
// raises nothing at all) without crashing, hanging or allocating without
// bound.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

#include "quorel/decl_parser.h"
#include "quorel/diag.h"

namespace quorel {

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static std::ostringstream sink;
  sink.str("");
  DiagRedirect quiet(sink);
  std::streambuf* const stderrBuffer = std::cerr.rdbuf(sink.rdbuf());
  DeclParser parser(std::make_unique<std::istringstream>(std::string(reinterpret_cast<const char*>(data), size)));
  pnt root;
  const int status = parser.parse(root);
  std::cerr.rdbuf(stderrBuffer);
  if (status != 0 && status != 1) __builtin_trap();
  if (root.type() != tNameSpace) __builtin_trap();
  if (parser.complete() && status != 1) __builtin_trap();
  return 0;
}

}  // namespace quorel
