#pragma once
// A TriangleMesh to and from the model root of files and step messages
// (mesh_tree.h): "name" = "ROOT" and "meshes", a list of one mesh map
// holding "vert" (tFloat 3 x N), "verti" (tInt 3 x M), and where the mesh
// has them "norm" and "textc" (tFloat 3 x N) and "texture" (tFloat
// (c w) x h, with "RGBA" = 1 when c = 4). These two functions are the only
// places where the scan's mesh becomes a tree or comes from one.

#include <cstdint>
#include <vector>

#include "mesh/triangle_mesh.h"
#include "quorel/tree.h"

namespace quorel {

// Adds "name" = "ROOT" and "meshes" to `end`. Raises "MustBe pnt " when `end` holds no map and
// "[name] already found" / "[meshes] already found" when the keys are
// present (the entries added before the failure stay).
void addMeshRoot(const pnt& end, const TriangleMesh& mesh);

// A new end message holding the mesh (addMeshRoot).
pnt meshRoot(const TriangleMesh& mesh);

// The first mesh of a model root, with the vertex array in force for it.
// Raises validateModel's messages for a malformed root, and "[meshes] not
// found" when it holds no mesh. Normals indexed by "normi" are left out
// (the record keeps one normal per vertex).
TriangleMesh meshOfRoot(const pnt& root);

// The items of a float array of three columns (3 x N), and a float image
// ((channels w) x h) as a mesh's texture: for the steps that make them so.
std::vector<Imath::V3f> triplesOf(const cArray& items);
MeshTexture textureOf(const cArray& image, int32_t channels);

}  // namespace quorel
