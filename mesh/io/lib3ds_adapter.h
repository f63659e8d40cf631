#pragma once
// A small layer over lib3ds 1.3 (Debian's lib3ds-dev) that offers what the
// .3ds export needs in the shape of the newer 2.x interface: owned files,
// materials, meshes with texture coordinates, top-level mesh-instance nodes
// with unique ids, a camera with a position track, and writing into memory
// (so the save itself goes through a safe file write).
//
// Reading does not use lib3ds: its 1.3 parser trusts chunk sizes and counts
// (malformed files make it loop forever or write out of bounds), so
// loader_3ds.cpp reads the mesh chunks itself with every size checked.
//
// lib3ds 1.3 stores counts and face corners in 16 bits: meshes above
// kMax3dsItems vertices or faces cannot be written (callers check first).

#include <lib3ds/camera.h>
#include <lib3ds/file.h>
#include <lib3ds/material.h>
#include <lib3ds/mesh.h>
#include <lib3ds/node.h>

#include <memory>
#include <string>
#include <string_view>

namespace quorel {

inline constexpr int64_t kMax3dsItems = 65535;
// Names lib3ds holds: 63 bytes and the terminator.
inline constexpr std::size_t kMax3dsName = 63;

struct File3dsDeleter {
  void operator()(Lib3dsFile* f) const { lib3ds_file_free(f); }
};
using File3ds = std::unique_ptr<Lib3dsFile, File3dsDeleter>;

// A new empty file. Raises when lib3ds cannot allocate.
File3ds newFile3ds();

// Appends a material named `name` whose texture 1 map is `textureName` at
// 100 % (no texture map when empty).
Lib3dsMaterial* addMaterial3ds(Lib3dsFile& file, std::string_view name, std::string_view textureName);

// Appends a mesh with `vertices` points, `texels` texture coordinates (0 or
// `vertices`) and `faces` faces, all zeroed. Raises on counts above
// kMax3dsItems or a name longer than kMax3dsName.
Lib3dsMesh* addMesh3ds(Lib3dsFile& file, std::string_view name, int64_t vertices, int64_t texels, int64_t faces);

// Appends a top-level mesh-instance node for `mesh` with the next free id.
void addMeshInstance3ds(Lib3dsFile& file, const Lib3dsMesh& mesh, std::string_view instance);

// Appends the camera, its node and its target node (in that order, top
// level, next free ids); the camera node's position track gets `keys` keys
// from `positions` (x, y, z each) at frames[k].
void addCamera3ds(Lib3dsFile& file, std::string_view name, const float position[3], const float target[3],
                  const float* positions, const int* frames, int keys);

// The whole file as .3ds bytes. Raises "Saving 3ds file failed" when lib3ds
// reports a failure.
std::string write3ds(Lib3dsFile& file);

}  // namespace quorel
