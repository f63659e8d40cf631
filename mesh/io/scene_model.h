#pragma once
// An Open Asset Import Library scene as a model root: the inverse of
// model_scene.h (millimetres back to board cells, glTF's Y up back to Z
// up). What the tree holds: assimp_import.h.

#include <assimp/scene.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "mesh/io/jpeg_texture.h"
#include "quorel/tree.h"

namespace quorel {

// The bytes of a texture file a material names (a path as the file gives
// it). Raises the reason (a C string) when it cannot or may not be read.
using TextureFileReader = std::function<std::string(const std::string& reference)>;

// The model root of the scene: "name" "ROOT", "meshes", and, when a JPEG
// texture was found, "texture" and "RGBA" on the root itself for the caller
// to share among the meshes with "textc". Each texture a material names
// that is not used adds a line to `losses` ("texture "<name>" not read:
// <reason>", "texture "<name>" not used: not a JPEG image"). Raises "no
// mesh found in it" when no mesh has a triangle, and "<n> vertices/
// triangles: more than a mesh holds" past the tree's int32 counts.
pnt modelOfScene(const aiScene& scene, bool yUp, double millimetresPerCell, const TextureFileReader& readTextureFile,
                 std::vector<std::string>& losses);

}  // namespace quorel
