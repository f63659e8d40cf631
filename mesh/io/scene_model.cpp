/*
 * Converts an imported scene into a model tree in board cells with Z up. findTexture first settles
 * on at most one JPEG diffuse texture, and its size drives the texel coordinates. modelOfScene
 * then walks the node hierarchy with an explicit stack, carrying each node's accumulated
 * transform, and arraysOf turns each referenced mesh into float and index arrays. Meshes without
 * triangles are dropped, and the texture, if any, is stored once on the root.
 */
#include "mesh/io/scene_model.h"

#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

#include "mesh/io/mesh_texture.h"
#include "quorel/error.h"

namespace quorel {

namespace {

// Nodes visited at most: a hierarchy is walked without recursion, and a
// scene whose nodes share children could otherwise make the walk explode.
constexpr std::size_t kMostNodeVisits = 1 << 20;
// This is the largest count whose triple still fits an int32, so "verti" with three ints per row
// stays addressable.
constexpr int64_t kMostItems = std::numeric_limits<int32_t>::max() / 3;

struct Placed {
  const aiNode* node;
  aiMatrix4x4 transform;  // from the node to the scene
};

// A texture image with its (u, v) mapping.
struct FoundTexture {
  std::optional<TextureImage> image;
  // The 1 × 1 default lets texelOf run on texture coordinates even when no image was found.
  int width = 1, height = 1;
};

// Every JPEG stream starts with the bytes FF D8.
bool isJpeg(std::string_view bytes) { return bytes.starts_with("\xFF\xD8"); }

std::optional<TextureImage> embeddedJpeg(const aiTexture& texture) {
  if (texture.mHeight != 0) return std::nullopt;  // raw texels: not written by any exporter we read
  // For compressed textures, mWidth is the byte count.
  const std::string bytes(reinterpret_cast<const char*>(texture.pcData), texture.mWidth);
  if (!isJpeg(bytes)) return std::nullopt;  // PNG and others: not decoded
  return readJpegTexture(bytes);
}

FoundTexture findTexture(const aiScene& scene, const TextureFileReader& readFile, std::vector<std::string>& losses) {
  FoundTexture found;
  // The search stops at the first material that yields an image, so later textures are neither
  // read nor reported.
  for (unsigned k = 0; k < scene.mNumMaterials && !found.image; ++k) {
    aiString reference;
    if (scene.mMaterials[k]->GetTexture(aiTextureType_DIFFUSE, 0, &reference) != AI_SUCCESS) continue;
    const std::string name = reference.C_Str();
    // Embedded references such as "*0" resolve here; any other name is treated as a file path.
    if (const aiTexture* embedded = scene.GetEmbeddedTexture(name.c_str())) {
      found.image = embeddedJpeg(*embedded);
    } else {
      std::string bytes;
      try {
        bytes = readFile(name);
      } catch (const char* reason) {
        losses.push_back("texture \"" + name + "\" not read: " + reason);
        continue;
      }
      if (isJpeg(bytes)) found.image = readJpegTexture(bytes);
    }
    if (!found.image) losses.push_back("texture \"" + name + "\" not used: not a JPEG image");
  }
  if (found.image) {
    found.width = found.image->width;
    found.height = found.image->height;
  }
  return found;
}

aiVector3D toPage(const aiVector3D& v, bool yUp, float scale) {
  return yUp ? aiVector3D(v.x * scale, -v.z * scale, v.y * scale) : v * scale;
}

struct MeshArrays {
  std::vector<float> vert, norm, textc;
  std::vector<int32_t> verti;
};

MeshArrays arraysOf(const aiMesh& mesh, const aiMatrix4x4& transform, bool yUp, float scale,
                    const FoundTexture& texture) {
  MeshArrays a;
  // Normals take only the rotation and scale part of the transform, not the translation.
  const aiMatrix3x3 turn(transform);
  for (unsigned j = 0; j < mesh.mNumVertices; ++j) {
    const aiVector3D p = toPage(transform * mesh.mVertices[j], yUp, scale);
    a.vert.insert(a.vert.end(), {p.x, p.y, p.z});
    if (mesh.HasNormals()) {
      // NormalizeSafe leaves a zero normal at zero instead of dividing by it.
      const aiVector3D n = toPage((turn * mesh.mNormals[j]).NormalizeSafe(), yUp, 1.0f);
      a.norm.insert(a.norm.end(), {n.x, n.y, n.z});
    }
    if (mesh.HasTextureCoords(0)) {
      const aiVector3D& uv = mesh.mTextureCoords[0][j];
      const auto [x, y] = texelOf(uv.x, uv.y, texture.width, texture.height);
      a.textc.insert(a.textc.end(), {x, y, 0.0f});
    }
  }
  for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
    const aiFace& face = mesh.mFaces[f];
    for (unsigned c = 0; c < face.mNumIndices; ++c) {
      // Every index is checked before any triangle is emitted, so a bad face raises rather than
      // producing an out-of-range row.
      if (face.mIndices[c] >= mesh.mNumVertices) raiseError("face %u: index %u out of range", f, face.mIndices[c]);
    }
    // A polygon is split into a fan around its first corner: the quad (0, 1, 2, 3) gives (0, 1, 2)
    // and (0, 2, 3).
    for (unsigned c = 2; c < face.mNumIndices; ++c) {  // a fan; points and lines give none
      a.verti.insert(a.verti.end(), {static_cast<int32_t>(face.mIndices[0]), static_cast<int32_t>(face.mIndices[c - 1]),
                                     static_cast<int32_t>(face.mIndices[c])});
    }
  }
  if (a.verti.size() / 3 > static_cast<std::size_t>(kMostItems)) raiseError("more triangles than a mesh holds");
  return a;
}

cArray floatArray(const std::vector<float>& values) {
  // Each row holds three floats, and the row count is the number of vertices.
  cArray array(tFloat, 3, static_cast<int32_t>(values.size() / 3), 1);
  if (!values.empty()) std::memcpy(array.data(), values.data(), values.size() * sizeof(float));
  return array;
}

pnt meshMapOf(const aiMesh& mesh, const MeshArrays& a) {
  pnt map = pnt::make(tNameSpace);
  map.addString("name", mesh.mName.C_Str());
  map.addArray("vert", floatArray(a.vert));
  cArray verti(tInt, 3, static_cast<int32_t>(a.verti.size() / 3), 1);
  if (!a.verti.empty()) std::memcpy(verti.data(), a.verti.data(), a.verti.size() * sizeof(int32_t));
  map.addArray("verti", verti);
  if (!a.norm.empty()) map.addArray("norm", floatArray(a.norm));
  if (!a.textc.empty()) map.addArray("textc", floatArray(a.textc));
  return map;
}

}  // namespace

pnt modelOfScene(const aiScene& scene, bool yUp, double millimetresPerCell, const TextureFileReader& readTextureFile,
                 std::vector<std::string>& losses) {
  const FoundTexture texture = findTexture(scene, readTextureFile, losses);
  // The reciprocal turns millimetres into cells: 38.1 mm at 19.05 mm per cell gives 2.
  const auto scale = static_cast<float>(1.0 / millimetresPerCell);
  cNameSpaceArray meshes;
  int64_t items = 0;
  std::vector<Placed> pending;
  // The root's own transformation is applied too, not only those of its descendants.
  if (scene.mRootNode != nullptr) pending.push_back({scene.mRootNode, scene.mRootNode->mTransformation});
  // Visits are counted rather than unique nodes, so a child shared by several parents is counted
  // once for each path to it.
  for (std::size_t visits = 0; !pending.empty(); ++visits) {
    if (visits == kMostNodeVisits) raiseError("more than %zu nodes", kMostNodeVisits);
    const Placed placed = pending.back();
    pending.pop_back();
    const aiNode& node = *placed.node;
    for (unsigned i = 0; i < node.mNumMeshes; ++i) {
      if (node.mMeshes[i] >= scene.mNumMeshes) raiseError("node mesh %u out of range", node.mMeshes[i]);
      const aiMesh& mesh = *scene.mMeshes[node.mMeshes[i]];
      // The total runs across all meshes and repeated references, so the same mesh placed twice
      // counts twice.
      items += int64_t{mesh.mNumVertices} + mesh.mNumFaces;
      if (items > kMostItems)
        raiseError("%lld vertices and faces: more than a model holds", static_cast<long long>(items));
      const MeshArrays a = arraysOf(mesh, placed.transform, yUp, scale, texture);
      // A mesh made only of points or lines yields no triangles and is left out.
      if (!a.verti.empty()) meshes.push_back(meshMapOf(mesh, a));
    }
    // Children are pushed in reverse, so they are popped, and their meshes appended, in their
    // stored order.
    for (unsigned c = node.mNumChildren; c-- > 0;) {
      // The parent's transform is multiplied on the left, so each placement maps the child's space
      // into the scene.
      pending.push_back({node.mChildren[c], placed.transform * node.mChildren[c]->mTransformation});
    }
  }
  if (meshes.empty()) raiseError("no mesh found in it");
  pnt root = pnt::make(tNameSpace);
  root.addString("name", "ROOT");
  root.addNsa("meshes", meshes);
  if (texture.image) {
    // The image becomes four floats per texel in each row, with one row per image line.
    cArray image(tFloat, 4 * texture.width, texture.height, 1);
    std::memcpy(image.data(), texture.image->rgba.data(), texture.image->rgba.size() * sizeof(float));
    root.addArray("texture", image);
    root.addInt("RGBA", 1);
  }
  return root;
}

}  // namespace quorel
