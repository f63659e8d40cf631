#pragma once
// Writers of the formats other programs read, through the Open Asset Import
// Library:
//   .glb  positions, normals, texture coordinates, the texture as an embedded JPEG
//   .obj  + .mtl + the image: v, vt, vn, f v/vt/vn; the .mtl's map_Kd names the image
//   .ply  binary: positions, normals, texture coordinates (s, t), colours sampled from the texture
//   .stl  binary: triangles and their normals only
// Units and axes: model_units.h (millimetres, Z up; glTF Y up).

#include <string>

#include "mesh/io/model_format.h"
#include "mesh/io/model_units.h"
#include "quorel/tree.h"

namespace quorel {

// Saves the model's meshes (writerMeshList) in `format` (an exchange
// format, not .gltf) at `path`, scaled
// by the cell size of `units`. The model file and its companions (the .mtl and the
// image of an OBJ, named as textureNameFor names the .3ds texture) are
// saved as one set beside the file `path` really is (a link is followed):
// all are written before any replaces an old file, so a failure leaves
// every old file as it was. Raises sceneOfModel's messages, "<path>: the
// <suffix> writer failed: <reason>" and the save's write errors.
void saveExported(const pnt& root, const std::string& path, ModelFormat format, const ModelUnits& units);

}  // namespace quorel
