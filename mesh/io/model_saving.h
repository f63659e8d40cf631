#pragma once
// Saving a mesh tree in the format its file name asks for.

#include <string>

#include "quorel/tree.h"

namespace quorel {

// By suffix: .obj and .x (text writers), .3ds / .3DS (with its JPEG texture
// beside it), .ns (intern). Any other suffix raises before anything is
// written; so does a mesh whose "vert" holds a NaN or infinite coordinate
// (checkFinite). Every save goes through a temporary file, so a failure
// leaves an existing file as it was.
void saveModel(const pnt& root, const std::string& path);

// Whether saveModel knows the suffix of `path`.
bool isModelPath(const std::string& path);

}  // namespace quorel
