#pragma once
// Readers of the exchange formats (glTF binary and text, OBJ with its
// .mtl, PLY, STL) through the Open Asset Import Library, into a model root
// in board cells with Z up (model_units.h: millimetres divided by the
// cell size of the caller's ModelUnits; glTF's Y-up axes turned back).
//
// The plain .obj text of writeObj (first line "g patient1") is read in
// board cells, as it was written.
//
// The file is untrusted and the library is not hardened against it (its
// assertions abort, some inputs loop): the parse runs in a child process
// (isolated_call.h), whose answer is read back as an intern tree, so a
// fault ends the child and comes back as a message.
//
// What a model gets: one mesh map per mesh of the file, placed by the
// transforms of the nodes that use it ("name", "vert", "verti", "norm" when
// the file has normals, "textc" when it has texture coordinates); polygons
// are cut into triangle fans, points and lines are dropped. The first
// diffuse texture that is a JPEG (embedded, or a file beside the model named
// without "..") becomes "texture" with "RGBA", shared by every mesh with
// texture coordinates, which are then in its texels (textc = texelOf of
// (u, v)); without one they are in texels of a 1 x 1 texture.

#include <string>
#include <vector>

#include "mesh/io/model_format.h"
#include "mesh/io/model_units.h"
#include "quorel/tree.h"

namespace quorel {

// The model in the file at `path`, read as `format` (an exchange format),
// its millimetres turned into board cells of `units`.
// Raises "<path>: <reason>" with the library's reason, "crashed (...)" or
// "gave no answer within <s> s" from the reader process, "no mesh found in
// it", "larger than <limit>" (model_limits.h), the glTF node checks (gltf_check.h), a file
// the model names that may not be read (below) when the library cannot do
// without it, and the intern reader's messages for a reply that does not
// read. The tree is not yet checked with validateModel.
//
// The files a model names are read only from its folder: a texture by a
// relative name without "..", an .mtl or a glTF buffer by any name that
// stays inside the folder; each must be a regular file no larger than the
// model may be (a texture 64 MiB). What the model loses on the way is added to
// `losses`, one line each: a texture not read or not used, a side file
// refused ("<file>: <why>, not read"), faces the library dropped.
pnt readExchangeModel(const std::string& path, ModelFormat format, std::vector<std::string>& losses,
                      const ModelUnits& units);

}  // namespace quorel
