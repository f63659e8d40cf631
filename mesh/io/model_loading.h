#pragma once
// Loading a model file of any supported kind into a model root.

#include "mesh/io/mesh_gathering.h"
#include <string>
#include <vector>

#include "mesh/io/model_units.h"
#include "quorel/tree.h"

namespace quorel {

// Tries the readers in a fixed order, whatever the file name says: the
// intern format (silently); a file that exchangeFormatOf knows (glTF, PLY,
// STL by content; .gltf and .obj by name) through its exchange reader
// (assimp_import.h), whose failure raises its own message; then the .3ds
// import and the .x reader (a failed .3ds or .x attempt prints "Error: "
// and its message on the standard error). Each attempt starts from a fresh map and reads the file from its
// start, so the file must be a regular file. A .x read that stops at a
// defect keeps the meshes completed before it: it prints "Error: <path>:
// line L: <message> (the read stops there; N meshes before it are kept)"
// and loads them; only a .x file with no complete mesh counts as not read.
// From the tree read it takes the node that holds every mesh
// (findMeshNode: the meshes of all frames, placed by their matrices),
// drops stale GL names ("vbo", "vboi") and checks it with validateModel;
// only then does `root` share that node. Raises, leaving `root` unchanged,
// with
//   "<path>: <strerror>" / "<path>: is a directory" / "<path>: not a
//       regular file (... a seekable file is needed)" before any reader runs
//   "<path>: no reader accepts it (intern: <why>; .3ds: <why>; .x: line L:
//       <why>)"
//   readExchangeModel's messages for an exchange file
//   "<path>: [frames] not found" when a tree was read but holds no mesh
//       (the application then takes the file for a frame stream),
//   "<path>: [frames] is empty", or "<path>: " and the findMeshNode /
//       validateModel message.
// A file named .stl that is no STL raises "<path>: a binary STL of N
// triangles takes B bytes, the file has S" (or "<path>: S bytes: shorter
// than the 84-byte header of a binary STL") in place of the readers' list.
//
// What the model loses on the way is not silent: triangles with a corner
// whose coordinates are not finite are dropped ("N triangles dropped: a
// corner's coordinates are not finite"; "<path>: no triangle has finite
// coordinates" when none is left), and the exchange reader's losses
// (assimp_import.h) are added. They go to `losses`, one line each without
// the file's name, or, when it is null, to the standard error as
// "Warning: <path>: <line>". Prints the file name (" name") first. The
// exchange formats' millimetres become board cells of `units`.
void loadModel(pnt& root, const char* fileName, std::vector<std::string>* losses = nullptr,
               const ModelUnits& units = {});

}  // namespace quorel
