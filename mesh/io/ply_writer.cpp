/*
 * Writes a scene's meshes as binary PLY text and bytes in one string. header sums the vertex and
 * face counts of all meshes and declares the properties. plyBytes then writes every vertex of
 * every mesh in that same property order, followed by every face with its indices shifted by the
 * vertices of the meshes before it. Whether texture coordinates and colours are written is decided
 * once from the first mesh.
 */
#include "mesh/io/ply_writer.h"

#include <cstdint>
#include <cstring>

namespace quorel {

namespace {

template <class T>
void put(std::string& out, T value) {
  char bytes[sizeof(T)];
  std::memcpy(bytes, &value, sizeof(T));
  // The bytes are copied in host order. The header declares little-endian, so the two match only
  // on a little-endian host.
  out.append(bytes, sizeof(T));  // little-endian: this system's own order
}

uint8_t colourByte(float c) {
  // The negated test also sends NaN to 0.
  if (!(c > 0.0f)) return 0;
  // Values are rounded to nearest: 0.5 gives 127.5 + 0.5, which is 128.
  return c >= 1.0f ? 255 : static_cast<uint8_t>(c * 255.0f + 0.5f);
}

std::string header(const aiScene& scene, bool uv, bool colours, const std::string& textureFile) {
  std::size_t vertices = 0, faces = 0;
  for (unsigned k = 0; k < scene.mNumMeshes; ++k) {
    vertices += scene.mMeshes[k]->mNumVertices;
    faces += scene.mMeshes[k]->mNumFaces;
  }
  std::string text = "ply\nformat binary_little_endian 1.0\n";
  if (!textureFile.empty()) text += "comment TextureFile " + textureFile + "\n";
  text += "element vertex " + std::to_string(vertices) + "\n";
  // Every vertex carries six floats: position, then normal. This is why every mesh must have
  // mNormals.
  for (const char* p : {"x", "y", "z", "nx", "ny", "nz"}) text += std::string("property float ") + p + "\n";
  if (uv) text += "property float s\nproperty float t\n";
  if (colours) {
    for (const char* p : {"red", "green", "blue", "alpha"}) text += std::string("property uchar ") + p + "\n";
  }
  // Faces are a uchar count followed by int indices; plyBytes always writes 3.
  text += "element face " + std::to_string(faces) + "\nproperty list uchar int vertex_indices\nend_header\n";
  return text;
}

}  // namespace

std::string plyBytes(const aiScene& scene, const std::string& textureFile) {
  const bool uv = scene.mNumMeshes > 0 && scene.mMeshes[0]->HasTextureCoords(0);
  const bool colours = scene.mNumMeshes > 0 && scene.mMeshes[0]->HasVertexColors(0);
  std::string out = header(scene, uv, colours, textureFile);
  for (unsigned k = 0; k < scene.mNumMeshes; ++k) {
    const aiMesh& mesh = *scene.mMeshes[k];
    for (unsigned j = 0; j < mesh.mNumVertices; ++j) {
      // The normal is read unconditionally, so a mesh without normals cannot be written.
      for (const aiVector3D& v : {mesh.mVertices[j], mesh.mNormals[j]}) {
        put(out, v.x), put(out, v.y), put(out, v.z);
      }
      if (uv) {
        // A later mesh without coordinates still fills the declared s and t columns, with zeros.
        const aiVector3D st = mesh.HasTextureCoords(0) ? mesh.mTextureCoords[0][j] : aiVector3D();
        put(out, st.x), put(out, st.y);
      }
      if (colours) {
        // A later mesh without colours writes opaque black.
        const aiColor4D c = mesh.HasVertexColors(0) ? mesh.mColors[0][j] : aiColor4D(0, 0, 0, 1);
        for (const float channel : {c.r, c.g, c.b, c.a}) put(out, colourByte(channel));
      }
    }
  }
  uint32_t offset = 0;
  for (unsigned k = 0; k < scene.mNumMeshes; ++k) {
    const aiMesh& mesh = *scene.mMeshes[k];
    for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
      put(out, static_cast<uint8_t>(3));
      // Indices are made global: if mesh 0 has 4 vertices, mesh 1's index 0 is written as 4.
      for (unsigned c = 0; c < 3; ++c) put(out, static_cast<int32_t>(offset + mesh.mFaces[f].mIndices[c]));
    }
    offset += mesh.mNumVertices;
  }
  return out;
}

}  // namespace quorel
