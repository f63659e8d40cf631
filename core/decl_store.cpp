// What the end of an array statement does to the tree.

#include <ostream>

#include "core/decl_convert.h"
#include "quorel/decl_parser.h"
#include "quorel/diag.h"
#include "quorel/error.h"

namespace quorel {

namespace {
// The array's shape, with an X taken from the value count resolved. Raises
// on negative sizes, on an X to be taken from the count when Y x Z is 0, and
// on an array that would take the arrays of the text beyond
// kDeclMaxArrayBytes (a configuration never needs that much, and the
// elements are zero-filled whatever the values, so a few bytes of text could
// otherwise ask for any amount of memory).
cArray makeArray(int32_t type, const std::string& name, int64_t x, int64_t y, int64_t z, std::size_t count,
                 int64_t bytesSoFar) {
  const char* const n = name.c_str();
  if (y < 0 || z < 0 || x < -1) raiseError("[%s] negative array size", n);
  if (x == -1) {
    if (y * z == 0) raiseError("[%s] array size cannot come from the values with a size of 0", n);
    x = static_cast<int64_t>(count) / (y * z);
  }
  const int64_t bytes = cArray::checkedByteSize(type, x, y, z);
  if (bytes < 0 || bytes > kDeclMaxArrayBytes) raiseError("[%s] array too large", n);
  if (bytes > kDeclMaxArrayBytes - bytesSoFar) {
    raiseError("[%s] array too large: the arrays of one text hold at most %lld bytes together", n,
               static_cast<long long>(kDeclMaxArrayBytes));
  }
  return cArray(type, static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(z));
}
}  // namespace

// A failure here skips the statement (its message goes to diag()) and
// parsing goes on; nothing of the statement stays behind.
void DeclParser::storeArray(int32_t type, const std::string& name, const Dims& dims,
                            const std::vector<double>& values) {
  try {
    cNameSpace& map = scope().rNs();
    if (map.contains(name)) raiseError("[%s] already found", name.c_str());
    cArray array = makeArray(type, name, dims.x, dims.y, dims.z, values.size(), arrayBytes_);
    declFillArray(array, values.data(), values.size());
    const int64_t bytes = array.byteSize();
    map.insert(name, tArray, pnt(varitype(std::move(array))));
    arrayBytes_ += bytes;
  } catch (const char* message) {
    if (skippedArray_.empty())
      skippedArray_ = "line " + std::to_string(line()) + ": array statement skipped: " + message;
    diag() << message << std::flush;
  }
}

// Moves the open elements into the list at scope outer + 1 and returns to
// the scope the array was declared in.
void DeclParser::closeStructArray(int32_t outer, int64_t declaredCount) {
  const auto listSlot = static_cast<std::size_t>(outer + 1);
  cNameSpaceArray& list = scope_[listSlot].rNsa();
  for (std::size_t i = listSlot + 1; i < scope_.size(); ++i) list.push_back(std::move(scope_[i]));
  const auto count = static_cast<int64_t>(list.size());
  popScopesTo(outer);
  if (declaredCount != -1 && declaredCount != count) diag() << " warn !! x!=size\n" << std::flush;
}

}  // namespace quorel
