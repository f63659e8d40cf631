#pragma once
// Deep copies of tree values: nothing in the result is shared with the source.

#include "quorel/tree.h"

namespace quorel {

// A new handle to a deep copy of the value (empty stays empty).
pnt deepCopy(const pnt& source);
cNameSpace deepCopyMap(const cNameSpace& source);
// Every element must be a map: "varitype::getv() type error!" otherwise.
cNameSpaceArray deepCopyList(const cNameSpaceArray& source);

}  // namespace quorel
