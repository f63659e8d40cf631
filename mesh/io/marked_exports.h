#pragma once
// The .x and .obj exports of a model's marked meshes (mesh/reformat.h: a mesh
// is marked when its "disablePaint" is 1).

#include <string>

#include "quorel/tree.h"

namespace quorel {

// Reformat the marked meshes into a new tree (reformatSelected) and write
// them with writeX / writeObj; the new tree is dumped under "SaveAsX::" /
// "SaveAsObj::". Failures raise and leave an existing file untouched.
void SaveAsX(pnt& root, const std::string& path);
void SaveAsObj(pnt& root, const std::string& path);

}  // namespace quorel
