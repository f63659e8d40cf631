#pragma once
// Which model format a file holds or its name asks for: the one place that
// maps suffixes to the readers and writers.
//
// Saving is chosen by the name's suffix (saveFormatOf; suffixes compare
// without regard to case). Loading does not trust the name: the readers
// are tried on the content (model_loading.h), and modelFormatOf judges the
// content quietly (the readers themselves print their failures), to tell a
// user who gave a model where a frame stream belongs what the file is.

#include <optional>
#include <string>

namespace quorel {

enum class ModelFormat {
  Intern,   // .ns: the tree itself
  X,        // .x text (written by writeX, read by the .x reader)
  ThreeDs,  // .3ds with its JPEG beside it
  Obj,      // .obj with its .mtl and texture image, millimetres
  Glb,      // binary glTF 2.0, texture embedded, millimetres, Y up
  Gltf,     // glTF 2.0 text (read only)
  Ply,      // binary PLY with colours, millimetres
  Stl,      // binary STL, geometry only, millimetres
};

// The format the suffix of `path` asks a save for: .obj, .x, .3ds, .ns,
// .glb, .ply, .stl. Nothing for any other suffix (.gltf is read, not
// written).
std::optional<ModelFormat> saveFormatOf(const std::string& path);

// The format the suffix of `path` names, written or only read (.gltf);
// suffixes compare without regard to case. Nothing for any other suffix.
std::optional<ModelFormat> nameFormatOf(const std::string& path);

// The format's usual suffix: ".ns", ".x", ".3ds", ".obj", ".glb", ".gltf",
// ".ply", ".stl".
const char* suffixOf(ModelFormat format);

// What a file of the format holds, for the user: ".3ds with its JPEG
// texture", "binary glTF, texture inside", "binary STL, no texture", ...
const char* formatDescription(ModelFormat format);

// The suffixes saveFormatOf takes, for messages and file filters:
// ".obj, .x, .3ds, .ns, .glb, .ply or .stl".
const char* savableSuffixes();

// Whether the format is read and written through the Open Asset Import
// Library (model units in millimetres, model_units.h).
bool isExchangeFormat(ModelFormat format);

// The exchange format a file holds, judged by its content: a binary glTF
// header whose length is the file's size; "ply" and a line end; a binary
// STL whose size is 84 + 50 x its triangle count, or "solid" in a file
// named .stl; a file named .gltf that starts with "{", or named .obj.
// Nothing for any other file or one that cannot be read.
std::optional<ModelFormat> exchangeFormatOf(const std::string& path);

// ".3ds" when the file starts with the primary chunk (id 0x4D4D) whose
// length is the file's size; ".x" when it starts with "xof " and a known
// format ("txt ", "bin ", "tzip", "bzip") at byte 8; ".glb", ".gltf",
// ".ply", ".stl" or ".obj" as exchangeFormatOf finds; "intern tree" when
// its first intern record holds "meshes" where loadModel looks for them.
// Null when it is none of these or cannot be read.
const char* modelFormatOf(const std::string& path);

}  // namespace quorel
