#pragma once
// Checks of a glTF file's JSON before the library reads it. The library
// copies a node once for every parent that lists it, so a few nodes that
// each list the next one twice make a tree of 2^n nodes from a file of a
// few hundred bytes: such a file is refused before it is read.

#include <string>
#include <string_view>

#include "mesh/io/model_format.h"

namespace quorel {

// Deepest node hierarchy accepted (the library walks it recursively).
inline constexpr int kMostGltfNodeDepth = 256;

// The JSON text of a glTF file's bytes: the whole text of a .gltf, the
// first chunk of a .glb when it is the JSON chunk. Empty when a .glb's
// header or chunk does not hold it (the library then says what is wrong).
std::string_view gltfJsonOf(std::string_view bytes, ModelFormat format);

// The node hierarchy of the JSON is a set of trees of at most
// kMostGltfNodeDepth levels: every child index names a node, no node has
// two parents or is listed twice, and a scene lists only nodes without a
// parent, each once. Raises "JSON: ..." (json_value.h) for malformed text,
// "node <i>: child <c> is not a node (<n> nodes)", "node <i> is listed as
// a child more than once (a node hierarchy is a tree)", "node <i> is a
// child of itself", "node <i> is its own ancestor", "the node hierarchy is
// deeper than 256 levels", "scene <s>: node <c> is not a root node" or
// "scene <s>: <c> is not a node (<n> nodes)".
void checkGltfNodes(std::string_view json);

}  // namespace quorel
