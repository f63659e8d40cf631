#pragma once
// Loading a model file of any supported kind into a model root.

#include "quorel/tree.h"

// Frames the descent walks down at most, looking for "meshes".
inline constexpr int kMaxFrameDescent = 10;

// Tries the readers in a fixed order, whatever the file name says: the
// intern format (silently), the .3ds import, then the .x reader (a failed
// .3ds or .x attempt prints "Error: " and its message on the standard
// error). Each attempt starts from a fresh map and reads the file from its
// start, so the file must be a regular file. From the tree read it walks
// down the first frame of "frames" (at most kMaxFrameDescent times) to the
// node that holds "meshes", drops stale GL names ("vbo", "vboi") and checks
// it with validateModel; only then does `root` share that node. Raises,
// leaving `root` unchanged, with
//   "<path>: <strerror>" / "<path>: is a directory" / "<path>: not a
//       regular file (... a seekable file is needed)" before any reader runs
//   "<path>: no reader accepts it (intern: <why>; .3ds: <why>; .x: <why>)",
//       with ".obj files are written, not read; " before "no" for a .obj
//       (which says "<path>: .obj files ...; no mesh found in it" when the
//       .x reader took its text but found no mesh)
//   "[frames] not found" when a tree was read but no node on the path holds
//       "meshes" (the application then takes the file for a frame stream),
//   "[frames] is empty", or the validateModel message.
// Prints the file name (" name") first.
void loadModel(pnt& root, const char* fileName);

// The descent alone: the node at or below `tree` that holds "meshes".
pnt findMeshNode(const pnt& tree);
