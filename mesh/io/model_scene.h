#pragma once
// A mesh tree as an Open Asset Import Library scene, for the writers of the
// formats other programs read (glTF, OBJ with its material, PLY, STL).
//
// Each mesh map of the writers' list (writerMeshList: every mesh needs its
// own "vert") becomes one mesh of the scene under the root node, all with
// the one material "c_tex". Positions are scaled from board cells to
// millimetres and turned to the format's up axis (model_units.h); normals
// are unit length: "norm" when it holds one per vertex, else computed from
// the triangles (a vertex without area gets +z up).

#include <assimp/scene.h>

#include <memory>
#include <string>

#include "mesh/io/mesh_texture.h"
#include "quorel/tree.h"

namespace quorel {

struct SceneContent {
  double millimetresPerCell = 1.0;
  bool yUp = false;  // glTF's axes instead of Z up
  bool normals = true;
  bool textureCoordinates = true;  // of meshes with "texture" and "textc"
  bool vertexColours = false;      // sampled from the mesh's texture at "textc"
  // The material's diffuse texture: "" for none, "*0" for the scene's one
  // embedded texture (embeddedJpeg), else the file name an .mtl refers to.
  std::string textureReference;
  std::string embeddedJpeg;
};

// The scene of a model that passed checkWritableModel (mesh_tree.h).
std::unique_ptr<aiScene> sceneOfModel(const pnt& root, const SceneContent& content);

}  // namespace quorel
