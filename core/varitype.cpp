/*
 * Raises varitype type errors, builds a value holding the default of a type code, and assigns by
 * copying into a temporary and then move-assigning.
 */
#include <algorithm>

#include "quorel/error.h"
#include "quorel/tree.h"

namespace quorel {

void varitype::throwTypeError() { raiseError("varitype::getv() type error!"); }

void raiseKeyTypeError(std::string_view name, int32_t found, int32_t expected) {
  // The key is cut so that the types still fit the message.
  constexpr int kKeyShown = 64;
  // %.*s prints at most 64 bytes of the key, which need not end in a NUL.
  raiseError("varitype::getv() type error! key \"%.*s\" is %s, expected %s",
             static_cast<int>(std::min<std::size_t>(name.size(), kKeyShown)), name.data(), typeInWords(found),
             typeInWords(expected));
}

varitype varitype::withDefault(int32_t code) {
  varitype v;
  switch (code) {
    // Each case value-initialises the alternative of that code, so numbers start at zero and
    // containers start empty; an unknown code leaves v as it was constructed.
    case tChar: v.payload_.emplace<tChar>(); break;
    case tUchar: v.payload_.emplace<tUchar>(); break;
    case tShort: v.payload_.emplace<tShort>(); break;
    case tUshort: v.payload_.emplace<tUshort>(); break;
    case tInt: v.payload_.emplace<tInt>(); break;
    case tUint: v.payload_.emplace<tUint>(); break;
    case tHalf: v.payload_.emplace<tHalf>(0.0f); break;
    case tFloat: v.payload_.emplace<tFloat>(); break;
    case tDouble: v.payload_.emplace<tDouble>(); break;
    case tString: v.payload_.emplace<tString>(); break;
    case tNameSpace: v.payload_.emplace<tNameSpace>(); break;
    case tArray: v.payload_.emplace<tArray>(); break;
    case tNameSpaceArray: v.payload_.emplace<tNameSpaceArray>(); break;
    default: break;
  }
  return v;
}

varitype& varitype::operator=(const varitype& other) {
  if (this != &other) {
    // The copy is made first, so a copy that fails leaves *this unchanged; self-assignment is
    // skipped.
    varitype copy(other);
    *this = std::move(copy);
  }
  return *this;
}

}  // namespace quorel
