#pragma once
// The meshes of a model tree as one list, wherever its frames hold them.
//
// A .x file keeps its meshes in a hierarchy of frames (frames in frames,
// each with its own "ftm" FrameTransformMatrix and its own "meshes"); the
// mesh code works on one "meshes" list. Gathering walks the whole hierarchy
// and places every mesh where its frames put it, so that the meshes of
// several frames are drawn, welded and saved together as the file shows
// them.

#include <cstddef>

#include "quorel/tree.h"

// Meshes in `tree`'s "meshes" and in the "meshes" of every frame below it.
std::size_t countMeshes(const pnt& tree);

// The node that holds every mesh of `tree`:
//  - `tree` itself when no frame below it holds a mesh (intern and .3ds
//    trees, .x files whose meshes stand outside any frame);
//  - otherwise a new map {"name" "ROOT", "meshes", "material"}: tree's own
//    meshes, then each frame's in depth-first order (a frame's own meshes
//    before those of its child frames), and the "material" lists of the
//    same nodes one after the other.
// A gathered mesh under frames is placed by the product of the "ftm"
// matrices from its frame up to the top (16 floats row by row, row vectors,
// translation in elements 12..14, as .x files write them; a frame without
// "ftm" adds nothing): "vert" is transformed as points, "norm" by the
// inverse transpose with each normal's length kept, and a mirroring product
// reverses the corner order of "verti" and "normi" so that triangles keep
// facing outward. Placed meshes are copies sharing every untouched entry;
// `tree` itself is never changed.
//
// Raises "[frames] not found" when the tree holds no mesh at all (the
// signal that a file is no model), "[frames] is empty" when an empty
// "frames" list is all that the top holds, "\"frames\" is not a list of
// maps" and "frame '<name>': [ftm] is not 16 finite floats".
pnt findMeshNode(const pnt& tree);
