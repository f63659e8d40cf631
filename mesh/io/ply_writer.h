#pragma once
// Binary PLY (little-endian) of a scene's meshes, written here: the Open
// Asset Import Library's binary PLY writer (5.2) declares colours as
// bytes but writes four floats, so its files cannot be read back. Reading
// PLY stays with the library.
//
// One vertex element (x y z, nx ny nz, s t when the first mesh has texture
// coordinates, red green blue alpha as bytes when it has colours) and one
// face element (uchar count, int indices); the meshes follow one another
// with their indices offset. A texture file is named by the customary
// "comment TextureFile <name>".

#include <assimp/scene.h>

#include <string>

namespace quorel {

// The file's bytes. Every mesh must have normals; texture coordinates and
// colours are written for all meshes when the first has them (zeros for a
// mesh without). `textureFile` empty: no comment.
std::string plyBytes(const aiScene& scene, const std::string& textureFile);

}  // namespace quorel
