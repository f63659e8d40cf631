#pragma once
// .3ds export: one material "c_tex" textured with a JPEG of the mesh
// texture, one mesh per mesh map ("cube", then "cube1", "cube2", ...) with a
// top-level instance node "01" of it, and a camera "camera01" orbiting the
// model in 37 keys over 360 frames.

#include <string>

#include "quorel/tree.h"

namespace quorel {

// The texture's bare file name for a save path: the path with ".jpg"
// appended, cut after its last '/' or '\' (d:\x\a.3ds gives a.3ds.jpg).
std::string textureNameFor(const std::string& path);

// The name the .3ds material gives its texture: textureNameFor(path) when
// it fits lib3ds's names (kMax3dsName bytes); a longer one keeps its start,
// cut between UTF-8 characters, and ends in "~" and 8 hex digits of a hash
// of the whole name, then ".jpg".
std::string textureName3ds(const std::string& path);

// Writes the model's meshes (root's "meshes", or root itself) to `path` and
// the texture of the last textured mesh as a JPEG beside the file `path`
// really is (a link is followed), named textureName3ds(that file); the
// material names the JPEG by that bare name so the pair stays together.
// Texture coordinates per vertex come from "textc" (else "vert"): uvOf
// (mesh_texture.h) for a texture of w x h pixels; meshes without "texture"
// get none. A mesh above 65535 vertices or faces (lib3ds 1.3's limit) is
// written as several .3ds meshes of at most 65535 each (chunksWithin),
// sharing the material. Everything is checked before either file is
// written (checkWritableModel, names that fit lib3ds), and the two files are
// saved as one set (atomic_file_set.h): failures raise and leave both old
// files as they were.
void saveAs3ds(const pnt& root, const std::string& path);

// The file dialog's save: forwards to saveAs3ds.
void saveModel3ds(const pnt& root, const std::string& path);

}  // namespace quorel
