#pragma once
// Saving a mesh tree in the format its file name asks for.

#include <string>

#include "mesh/io/model_units.h"
#include "quorel/tree.h"

namespace quorel {

// By suffix (model_format.h saveFormatOf, any case): .x (text writer, board
// cells), .3ds (with its JPEG texture beside it, board cells), .ns
// (intern), and in millimetres through the exchange writers
// (assimp_export.h): .obj with its .mtl and texture image, .glb, .ply, .stl.
// (The plain .obj text of writeObj stays for SaveAsObj and "debug.obj".)
// Any other suffix raises "<path>: unknown output kind (use ...)" before
// anything is written. Every other failure raises "write error: <path>:
// <reason>": the writer's own write errors as they are, and a model the
// format cannot hold (a NaN or infinite coordinate, checkFinite: "write
// error: <path>: [vert] value nan at element 0 is not finite"; a name too
// long) with the path put before the writer's message; nothing is written
// then. Every save goes through temporary files, so a failure leaves
// existing files as they were. The exchange formats are written in the
// millimetres of `units` (the cell formats ignore it).
void saveModel(const pnt& root, const std::string& path, const ModelUnits& units = {});

// Whether saveModel knows the suffix of `path`.
bool isModelPath(const std::string& path);

}  // namespace quorel
