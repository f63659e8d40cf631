#include "mesh/io/mesh_gathering.h"

#include <string>
#include <utility>
#include <vector>

#include "quorel/error.h"

namespace quorel {

namespace {

// The list under `key`, or an empty handle when absent; anything but a list
// of maps raises.
pnt listUnder(const pnt& node, const char* key) {
  pnt list;
  if (!node.find(key, list)) return {};
  if (list.type() != tNameSpaceArray) raiseError("\"%s\" is not a list of maps", key);
  return list;
}

// Visits `tree` and then every frame below it, depth first in file order.
// An explicit stack, so that the depth of the hierarchy costs no call
// stack.
template <class Visit>
void walkFrames(const pnt& tree, Visit visit) {
  std::vector<pnt> pending{tree};
  while (!pending.empty()) {
    const pnt node = std::move(pending.back());
    pending.pop_back();
    visit(node);
    const pnt frames = listUnder(node, "frames");
    if (!frames) continue;
    const cNameSpaceArray& list = frames.rNsa();
    for (std::size_t i = list.size(); i-- > 0;) {
      if (list[i].type() != tNameSpace) raiseError("\"frames\" is not a list of maps");
      pending.push_back(list[i]);
    }
  }
}

}  // namespace

std::size_t countMeshes(const pnt& tree) {
  std::size_t count = 0;
  walkFrames(tree, [&](const pnt& node) {
    if (const pnt meshes = listUnder(node, "meshes")) count += meshes.rNsa().size();
  });
  return count;
}

pnt findMeshNode(const pnt& tree) {
  cNameSpaceArray meshes, materials;
  bool framesHoldMeshes = false;
  walkFrames(tree, [&](const pnt& node) {
    if (const pnt list = listUnder(node, "meshes")) {
      framesHoldMeshes = framesHoldMeshes || (!node.sameHolder(tree) && !list.rNsa().empty());
      for (const pnt& mesh : list.rNsa()) meshes.push_back(mesh);
    }
    if (const pnt list = listUnder(node, "material")) {
      for (const pnt& material : list.rNsa()) materials.push_back(material);
    }
  });
  if (!framesHoldMeshes) {
    if (tree.has("meshes")) return tree;
    const pnt frames = listUnder(tree, "frames");
    if (frames && frames.rNsa().empty()) raiseError("[%s] is empty", "frames");
    raiseError("[%s] not found", "frames");
  }
  pnt root = pnt::make(tNameSpace);
  root.addString("name", "ROOT");
  root.addNsa("meshes", meshes);
  if (!materials.empty()) root.addNsa("material", materials);
  return root;
}

}  // namespace quorel
