#pragma once
// The model root every mesh travels in, and the checks and walks over it.
//
// Root: "name" "ROOT", "meshes" (list of mesh maps), optional "vert".
// Mesh map: "vert" tFloat 3 x N (x, y, z per vertex), "verti" tInt 3 x M
// (0-based triangle corners), optional per-vertex "norm" / "textc"
// (tFloat 3 x N), "texture" (tFloat (w*c) x h, c = 4 with "RGBA" else 1) and
// the bounding keys of xr_objects_info. Array shapes are nx x ny with nz = 1.
//
// Shared-vertex rule: walking "meshes" in order, the vertex array in force
// starts as the root's "vert" and becomes a mesh's own "vert" as soon as a
// mesh has one; a mesh without "vert" indexes the array in force.

#include <functional>
#include <string_view>

#include "quorel/tree.h"

namespace quorel {

// Mesh keys that hold one item per vertex ("text": .x texture coordinates,
// 2 x N): whatever renumbers the vertices renumbers these with them.
inline constexpr const char* kPerVertexKeys[] = {"norm", "textc", "text"};

// Checks everything the mesh code relies on, so that trees from files can be
// used without further checks: "meshes" is a list of maps; every mesh has
// "verti" (tInt, nx 3, nz 1) and a vertex array in force (tFloat, nx 3,
// nz 1); every index lies below the vertex count in force; "norm" has as many
// items as the mesh's vertices unless "normi" indexes it (then every "normi"
// index lies below its count); "textc" has as many items as the vertices;
// "texture" is a float array whose width holds whole pixels. Raises a
// message naming the mesh and the key on the first violation. A root without
// "meshes" is checked as one mesh.
void validateModel(const pnt& root);

// Calls `visit` for each mesh of root's "meshes" in order, with the vertex
// array in force for it (null when there is none). Nothing for a root
// without "meshes".
void forEachMesh(const pnt& root, const std::function<void(const pnt& mesh, const cArray* vertices)>& visit);

// The meshes as the writers see them: root's "meshes", or the root itself
// as the one mesh when it has none. A root that holds no map raises the
// tree's type error.
cNameSpaceArray writerMeshList(const pnt& root);

// The array under `key`, checked to be of element `type` with nx == `nx`
// and nz == 1. Raises "[key] not found" when absent, else a shape message.
cArray& shapedArray(const pnt& mesh, std::string_view key, int32_t type, int32_t nx);

// Puts `value` under `key` of the mesh map in place of whatever was there.
void replaceArray(cNameSpace& mesh, std::string_view key, cArray&& value);

// Raises "[verti] index I out of range (N vertices)" unless every value of
// the int32 array lies in 0 .. n - 1.
void checkIndices(const cArray& verti, int64_t n);

// Raises "[key] value V at element I is not finite" unless every value of
// the float array is finite: writers refuse NaN and infinite coordinates
// (no reader takes them back, and a NaN mesh is no result).
void checkFinite(const cArray& values, std::string_view key);

// What the model writers need (binary and exchange formats): validateModel,
// then every mesh of writerMeshList with its own "vert" ("[vert] not found")
// of finite values (checkFinite).
void checkWritableModel(const pnt& root);

// Writes "centerX/Y/Z", "sizeX/Y/Z" and "maxSize" of every mesh from the
// corners of its triangles (every 100th triangle when it has more than 999).
// A mesh without "verti" raises "[verti] not found"; meshes before it keep
// their new keys. Reports its time as "xr_objects_info".
void xr_objects_info(const pnt& root);

}  // namespace quorel
