/*
 * Builds an Open Asset Import Library scene from a model tree for the exchange writers.
 * sceneOfModel walks the writers' mesh list and turns each mesh map into one aiMesh through
 * sceneMesh, which scales positions to millimetres, turns the axes, and optionally adds unit
 * normals, texture coordinates and sampled vertex colours. Every mesh uses material 0 from
 * sceneMaterial, and sceneTexture adds the single embedded JPEG when one is given. All arrays are
 * allocated with sceneArray because the scene's destructors free them with delete[].
 */
#include "mesh/io/model_scene.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "mesh/geometry.h"
#include "mesh/mesh_tree.h"

namespace quorel {

namespace {

// The scene owns its arrays and frees them with delete[] (its destructors):
// they are made here and handed over.
template <class T>
T* sceneArray(std::size_t count) {
  // make_unique<T[]> value-initialises the elements, so pointer arrays start null and counts start
  // at zero before they are filled.
  return std::make_unique<T[]>(count).release();
}

// Y up maps page (x, y, z) to (x, z, -y): (1, 2, 3) becomes (1, 3, -2). scene_model's toPage
// undoes this.
aiVector3D turned(float x, float y, float z, bool yUp) { return yUp ? aiVector3D(x, z, -y) : aiVector3D(x, y, z); }

// Unit normals, one per vertex: the mesh's own "norm" or sums over the
// triangles; a vertex without a direction gets +z.
std::vector<float> unitNormals(const pnt& mesh, int32_t n) {
  // Three floats per vertex, zero-filled so accumulateVertexNormals can add into them.
  std::vector<float> normals(3 * static_cast<std::size_t>(n));
  const NsEntry* norm = mesh.rNs().findEntry("norm");
  // "norm" is copied only when it holds exactly one float triple per vertex and no "normi" is
  // present. Otherwise normals are rebuilt from "vert" and the triangles of "verti".
  if (norm != nullptr && norm->value.rCa().type == tFloat && norm->value.rCa().nx == 3 && norm->value.rCa().ny == n &&
      !mesh.has("normi")) {
    std::memcpy(normals.data(), norm->value.rCa().data(), normals.size() * sizeof(float));
  } else {
    const cArray& verti = mesh.child("verti").rCa();
    accumulateVertexNormals(mesh.child("vert").rCa().as<float>(), n, verti.as<int32_t>(), verti.ny, normals.data());
  }
  for (std::size_t j = 0; j < normals.size(); j += 3) {
    float* v = &normals[j];
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // A zero, NaN or infinite length cannot be divided, so such a vertex gets +z. For example, (3,
    // 0, 4) has length 5 and becomes (0.6, 0, 0.8).
    if (length > 0.0f && std::isfinite(length)) {
      for (int c = 0; c < 3; ++c) v[c] /= length;
    } else {
      v[0] = 0.0f, v[1] = 0.0f, v[2] = 1.0f;
    }
  }
  return normals;
}

aiMesh* sceneMesh(const pnt& mesh, const SceneContent& content) {
  auto out = std::make_unique<aiMesh>();
  const cArray& vert = mesh.child("vert").rCa();
  const cArray& verti = mesh.child("verti").rCa();
  const auto n = static_cast<std::size_t>(vert.ny);
  const float* p = vert.as<float>();
  // Positions are multiplied by the cell size: 2 cells at 19.05 mm per cell give 38.1 mm. Normals
  // are turned but not scaled.
  const auto scale = static_cast<float>(content.millimetresPerCell);
  out->mMaterialIndex = 0;
  out->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
  out->mNumVertices = static_cast<unsigned>(n);
  out->mVertices = sceneArray<aiVector3D>(n);
  for (std::size_t j = 0; j < n; ++j)
    out->mVertices[j] = turned(p[3 * j] * scale, p[3 * j + 1] * scale, p[3 * j + 2] * scale, content.yUp);
  if (content.normals) {
    const std::vector<float> normals = unitNormals(mesh, vert.ny);
    out->mNormals = sceneArray<aiVector3D>(n);
    for (std::size_t j = 0; j < n; ++j)
      out->mNormals[j] = turned(normals[3 * j], normals[3 * j + 1], normals[3 * j + 2], content.yUp);
  }
  const MeshTexture texture = textureOf(mesh);
  const NsEntry* textc = mesh.rNs().findEntry("textc");
  // Coordinates and colours both need a texture image and "textc", whose rows are three floats per
  // vertex. Only the first two are read.
  if (texture.image != nullptr && textc != nullptr) {
    const float* texels = textc->value.rCa().as<float>();
    if (content.textureCoordinates) {
      out->mNumUVComponents[0] = 2;
      out->mTextureCoords[0] = sceneArray<aiVector3D>(n);
      for (std::size_t j = 0; j < n; ++j) {
        const auto [u, v] = uvOf(texels[3 * j], texels[3 * j + 1], texture.width, texture.height);
        out->mTextureCoords[0][j] = aiVector3D(u, v, 0.0f);
      }
    }
    if (content.vertexColours) {
      out->mColors[0] = sceneArray<aiColor4D>(n);
      for (std::size_t j = 0; j < n; ++j) {
        const auto rgba = texelColour(texture, texels[3 * j], texels[3 * j + 1]);
        // Texture bytes 0..255 become colour channels 0..1.
        out->mColors[0][j] = aiColor4D(rgba[0] / 255.0f, rgba[1] / 255.0f, rgba[2] / 255.0f, rgba[3] / 255.0f);
      }
    }
  }
  const auto m = static_cast<std::size_t>(verti.ny);
  const int32_t* corners = verti.as<int32_t>();
  out->mNumFaces = static_cast<unsigned>(m);
  out->mFaces = sceneArray<aiFace>(m);
  for (std::size_t f = 0; f < m; ++f) {
    out->mFaces[f].mNumIndices = 3;
    out->mFaces[f].mIndices = sceneArray<unsigned>(3);
    // Each row of "verti" becomes one triangle face. The indices are copied as they are, so they
    // must already lie below the vertex count.
    for (std::size_t c = 0; c < 3; ++c) out->mFaces[f].mIndices[c] = static_cast<unsigned>(corners[3 * f + c]);
  }
  return out.release();
}

aiMaterial* sceneMaterial(const SceneContent& content) {
  auto material = std::make_unique<aiMaterial>();
  const aiString name("c_tex");
  material->AddProperty(&name, AI_MATKEY_NAME);
  // An empty reference leaves the material without a diffuse texture. "*0" refers to the scene's
  // embedded texture.
  if (!content.textureReference.empty()) {
    const aiString reference(content.textureReference);
    material->AddProperty(&reference, AI_MATKEY_TEXTURE_DIFFUSE(0));
  }
  return material.release();
}

aiTexture* sceneTexture(const std::string& jpeg) {
  auto texture = std::make_unique<aiTexture>();
  // With mHeight 0, the library reads mWidth as the byte count of a compressed image and
  // achFormatHint as its type.
  texture->mWidth = static_cast<unsigned>(jpeg.size());  // a compressed image: its byte count
  texture->mHeight = 0;
  std::snprintf(texture->achFormatHint, sizeof texture->achFormatHint, "%s", "jpg");
  // The JPEG byte count is rounded up to whole texels so the memcpy fits: 10 bytes with 4-byte
  // texels allocate 3 texels (12 bytes).
  texture->pcData = sceneArray<aiTexel>((jpeg.size() + sizeof(aiTexel) - 1) / sizeof(aiTexel));
  std::memcpy(texture->pcData, jpeg.data(), jpeg.size());
  return texture.release();
}

}  // namespace

std::unique_ptr<aiScene> sceneOfModel(const pnt& root, const SceneContent& content) {
  // The list is fetched first; the caller has already checked the model with checkWritableModel.
  const cNameSpaceArray meshes = writerMeshList(root);
  auto scene = std::make_unique<aiScene>();
  scene->mRootNode = std::make_unique<aiNode>("ROOT").release();
  scene->mNumMaterials = 1;
  scene->mMaterials = sceneArray<aiMaterial*>(1);
  scene->mMaterials[0] = sceneMaterial(content);
  // mNumTextures stays 0 and mTextures stays null unless JPEG bytes are given.
  if (!content.embeddedJpeg.empty()) {
    scene->mNumTextures = 1;
    scene->mTextures = sceneArray<aiTexture*>(1);
    scene->mTextures[0] = sceneTexture(content.embeddedJpeg);
  }
  scene->mNumMeshes = static_cast<unsigned>(meshes.size());
  scene->mMeshes = sceneArray<aiMesh*>(meshes.size());
  // All meshes hang directly under the root node, and node entry k names scene mesh k.
  scene->mRootNode->mNumMeshes = scene->mNumMeshes;
  scene->mRootNode->mMeshes = sceneArray<unsigned>(meshes.size());
  for (std::size_t k = 0; k < meshes.size(); ++k) {
    scene->mMeshes[k] = sceneMesh(meshes[k], content);
    scene->mRootNode->mMeshes[k] = static_cast<unsigned>(k);
  }
  return scene;
}

}  // namespace quorel
