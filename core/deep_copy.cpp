/*
 * Copies tree values deeply by recursion: deepCopy picks a case by type, deepCopyMap copies each
 * entry through deepCopy, and deepCopyList copies each element as a map.
 */
#include "deep_copy.h"

namespace quorel {

pnt deepCopy(const pnt& source) {
  switch (source.type()) {
    // A handle with no value stays without one; a tEmpty handle that holds a value gets a fresh
    // default value.
    case tEmpty: return source.empty() ? pnt() : pnt(varitype());
    case tNameSpace: return pnt(varitype(deepCopyMap(source.rNs())));
    case tNameSpaceArray: return pnt(varitype(deepCopyList(source.rNsa())));
    default: return pnt(varitype(*source.value()));  // scalars, strings, arrays copy deeply
  }
}

cNameSpace deepCopyMap(const cNameSpace& source) {
  cNameSpace copy;
  for (const auto& [name, entry] : source) copy.insert(name, entry.type, deepCopy(entry.value));
  return copy;
}

cNameSpaceArray deepCopyList(const cNameSpaceArray& source) {
  cNameSpaceArray copy;
  for (const pnt& element : source) copy.push_back(pnt(varitype(deepCopyMap(element.rNs()))));
  return copy;
}

}  // namespace quorel
