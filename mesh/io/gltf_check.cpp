/*
 * Parses a glTF's JSON and checks its node graph before the import library reads it. gltfJsonOf
 * finds the JSON chunk of a .glb. checkGltfNodes parses the text and builds each node's parent
 * with parentsOf, which raises on bad or repeated child indices. checkDepths then walks those
 * parents for cycles and depth, and checkScenes requires each scene to list only parentless nodes,
 * each once. The parent vector is shared by all three checks, so parentsOf runs first.
 */
#include "mesh/io/gltf_check.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "mesh/io/json_value.h"
#include "quorel/error.h"

namespace quorel {

namespace {

// Marks a node that no node lists as a child; SIZE_MAX can never be a node index.
constexpr std::size_t kNoParent = SIZE_MAX;

// Reads the four bytes at `at` as a little-endian unsigned value; the caller keeps at + 4 within
// the bytes. Example: bytes 4A 53 4F 4E give 0x4E4F534A.
uint32_t littleEndian32(std::string_view bytes, std::size_t at) {
  uint32_t value = 0;
  for (int k = 3; k >= 0; --k) value = value << 8 | static_cast<unsigned char>(bytes[at + k]);
  return value;
}

// The index `value` names among `count` items, or count when it names none.
std::size_t indexOf(const JsonValue& value, std::size_t count) {
  // A non-number, a negative, NaN (it fails >= 0), a fraction or a value past the end all give
  // count. Example, count 3: 2.0 gives 2, while 2.5 and 3.0 give 3.
  if (value.kind != JsonValue::Kind::Number || !(value.number >= 0) || value.number >= static_cast<double>(count) ||
      value.number != std::floor(value.number)) {
    return count;
  }
  return static_cast<std::size_t>(value.number);
}

// The parent of every node; raises on a child index that names no node
// and on a node listed by two parents (or twice by one).
std::vector<std::size_t> parentsOf(const std::vector<JsonValue>& nodes) {
  std::vector<std::size_t> parent(nodes.size(), kNoParent);
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const JsonValue* children = nodes[i].member("children");
    if (children == nullptr || children->kind != JsonValue::Kind::Array) continue;
    for (const JsonValue& child : children->items) {
      const std::size_t c = indexOf(child, nodes.size());
      if (c == nodes.size()) raiseError("node %zu: child %g is not a node (%zu nodes)", i, child.number, nodes.size());
      if (c == i) raiseError("node %zu is a child of itself", i);
      if (parent[c] != kNoParent)
        raiseError("node %zu is listed as a child more than once (a node hierarchy is a tree)", c);
      parent[c] = i;
    }
  }
  return parent;
}

// Every node's depth, walking up its parents: at most kMostGltfNodeDepth,
// and no node above itself.
void checkDepths(const std::vector<std::size_t>& parent) {
  // kUnknown marks a node not yet reached and kOnPath a node on the current upward walk; a value
  // of 0 or more is a final depth.
  constexpr int kUnknown = -1, kOnPath = -2;
  std::vector<int> depth(parent.size(), kUnknown);
  std::vector<std::size_t> path;
  for (std::size_t i = 0; i < parent.size(); ++i) {
    path.clear();
    std::size_t at = i;
    // Climbs until a root or a node of known depth is reached; reaching a node still marked
    // kOnPath means the walk has looped. Each node is given its depth once, so the whole check
    // stays linear.
    while (at != kNoParent && depth[at] < 0) {
      if (depth[at] == kOnPath) raiseError("node %zu is its own ancestor", at);
      depth[at] = kOnPath;
      path.push_back(at);
      at = parent[at];
    }
    // Numbers the walked path from the top down, starting from the depth already known. Example: a
    // chain where 0 is a root, 1 its child and 2 a grandchild, started at i = 2, gives path [2, 1,
    // 0] and depths 1, 2, 3.
    int d = at == kNoParent ? 0 : depth[at];
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
      if (++d > kMostGltfNodeDepth) raiseError("the node hierarchy is deeper than %d levels", kMostGltfNodeDepth);
      depth[*it] = d;
    }
  }
}

void checkScenes(const JsonValue& document, const std::vector<std::size_t>& parent) {
  const JsonValue* scenes = document.member("scenes");
  if (scenes == nullptr || scenes->kind != JsonValue::Kind::Array) return;
  for (std::size_t s = 0; s < scenes->items.size(); ++s) {
    const JsonValue* roots = scenes->items[s].member("nodes");
    if (roots == nullptr || roots->kind != JsonValue::Kind::Array) continue;
    // Reset for each scene, so a root may appear in several scenes but only once in each.
    std::vector<bool> listed(parent.size(), false);
    for (const JsonValue& root : roots->items) {
      const std::size_t r = indexOf(root, parent.size());
      if (r == parent.size()) raiseError("scene %zu: %g is not a node (%zu nodes)", s, root.number, parent.size());
      if (parent[r] != kNoParent || listed[r]) raiseError("scene %zu: node %zu is not a root node", s, r);
      listed[r] = true;
    }
  }
}

}  // namespace

std::string_view gltfJsonOf(std::string_view bytes, ModelFormat format) {
  if (format != ModelFormat::Glb) return bytes;
  constexpr std::size_t kHeader = 12, kChunkHeader = 8;
  constexpr uint32_t kJsonChunk = 0x4E4F534A;  // "JSON"
  // A .glb has a 12-byte header, then a chunk header of length and type; the JSON is taken only
  // when the first chunk's type is JSON.
  if (bytes.size() < kHeader + kChunkHeader || littleEndian32(bytes, kHeader + 4) != kJsonChunk) return {};
  const uint32_t length = littleEndian32(bytes, kHeader);
  // Compared by subtraction, which cannot wrap because at least 20 bytes were checked above.
  if (length > bytes.size() - kHeader - kChunkHeader) return {};
  return bytes.substr(kHeader + kChunkHeader, length);
}

void checkGltfNodes(std::string_view json) {
  const JsonValue document = parseJson(json);
  const JsonValue* nodes = document.member("nodes");
  // A document without a "nodes" array is checked as having zero nodes, so any index listed in a
  // scene raises.
  const std::vector<JsonValue> none;
  const std::vector<JsonValue>& list = nodes != nullptr && nodes->kind == JsonValue::Kind::Array ? nodes->items : none;
  const std::vector<std::size_t> parent = parentsOf(list);
  checkDepths(parent);
  checkScenes(document, parent);
}

}  // namespace quorel
