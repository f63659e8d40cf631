#pragma once
// The meshes of a model tree as one list, wherever its frames hold them.
//
// A .x file keeps its meshes in a hierarchy of frames (frames in frames,
// each with its own "ftm" FrameTransformMatrix and its own "meshes"); the
// mesh code works on one "meshes" list. Gathering walks the whole hierarchy
// and lists every mesh as it stands: like every "ftm" of the mesh tree, the
// frames' matrices are carried along (on the frames of the reader's tree)
// and applied to no vertex.

#include <cstddef>

#include "quorel/tree.h"

namespace quorel {

// Meshes in `tree`'s "meshes" and in the "meshes" of every frame below it.
std::size_t countMeshes(const pnt& tree);

// The node that holds every mesh of `tree`:
//  - `tree` itself when no frame below it holds a mesh (intern and .3ds
//    trees, .x files whose meshes stand outside any frame);
//  - otherwise a new map {"name" "ROOT", "meshes", "material"}: tree's own
//    meshes, then each frame's in depth-first order (a frame's own meshes
//    before those of its child frames), and the "material" lists of the
//    same nodes one after the other.
// The meshes are shared, not copied; `tree` itself is never changed.
//
// Raises "[frames] not found" when the tree holds no mesh at all (the
// signal that a file is no model), "[frames] is empty" when an empty
// "frames" list is all that the top holds, and "\"frames\" is not a list
// of maps".
pnt findMeshNode(const pnt& tree);

}  // namespace quorel
