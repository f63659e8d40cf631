#include "mesh/view/model_preparation.h"

#include <algorithm>

#include "mesh/mesh_normals.h"
#include "mesh/mesh_tree.h"
#include "mesh/split.h"
#include "mesh/weld.h"
#include "quorel/error.h"
#include "quorel/gl_entry.h"
#include "quorel/gpu_util.h"
#include "quorel/scope_timer.h"
#include "quorel/texture.h"

namespace quorel {

namespace {

// Start of the overall box: the model is expected well inside these bounds.
constexpr float kBoxStart = 100000.0f;

// The mesh's "texture" as a one-texture stack: four float channels with
// "RGBA" (width nx / 4), else one (width nx); height ny.
std::unique_ptr<TextureStack> uploadTexture(const pnt& mesh) {
  const cArray& image = mesh.child("texture").rCa();
  const bool rgba = mesh.has("RGBA");
  const int32_t channels = rgba ? 4 : 1;
  if (image.type != tFloat || image.nz != 1 || image.nx % channels != 0)
    raiseError("[texture] is not a float image of %d channels", channels);
  auto stack = std::make_unique<TextureStack>(image.nx / channels, image.ny, 1, rgba ? kTexF4x32 : kTexF1x32);
  const Texture& texture = *stack->slot(0);
  glext::glActiveTexture(GL_TEXTURE0);
  glBindTexture(texture.target, texture.name());
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexSubImage2D(texture.target, 0, 0, 0, texture.width, texture.height, texture.format, GL_FLOAT, image.data());
  QUOREL_GL_CHECK();
  return stack;
}

void readBox(const pnt& mesh, float center[3], float size[3]) {
  static constexpr const char* kCentre[] = {"centerX", "centerY", "centerZ"};
  static constexpr const char* kSize[] = {"sizeX", "sizeY", "sizeZ"};
  for (int a = 0; a < 3; ++a) {
    center[a] = mesh.child(kCentre[a]).rFloat();
    size[a] = mesh.child(kSize[a]).rFloat();
  }
}

// The box around every mesh's box. A failure keeps the values reached.
void overallBox(const cNameSpaceArray& meshes, ModelPreparation& out, const pnt& root) {
  try {
    float lo[3] = {kBoxStart, kBoxStart, kBoxStart};
    float hi[3] = {-kBoxStart, -kBoxStart, -kBoxStart};
    for (const pnt& mesh : meshes) {
      readBox(mesh, out.center, out.scale);
      for (int a = 0; a < 3; ++a) {
        lo[a] = std::min(lo[a], out.center[a] - out.scale[a] * 0.5f);
        hi[a] = std::max(hi[a], out.center[a] + out.scale[a] * 0.5f);
      }
    }
    for (int a = 0; a < 3; ++a) {
      out.center[a] = (hi[a] + lo[a]) * 0.5f;
      out.scale[a] = hi[a] - lo[a];
    }
  } catch (const char*) {
    root.dump("catch::");
  }
}

}  // namespace

ModelPreparation prepareModelTree(const pnt& model, bool scale, bool weld, bool split, const float center[3],
                                  const float extent[3]) {
  ModelPreparation out;
  std::copy_n(center, 3, out.center);
  std::copy_n(extent, 3, out.scale);
  pnt root = model;
  pnt meshes;
  if (!root.find("meshes", meshes) || meshes.rNsa().empty()) return out;
  // Every later step indexes arrays by the tree's counts.
  validateModel(root);
  const pnt first = meshes.rNsa()[0];
  first.child("vert");
  first.child("verti");
  if (scale) {
    ScopeTimer timer("xr_scale");
    xr_objects_info(root);
    readBox(first, out.center, out.scale);
  }
  if (weld) {
    ScopeTimer timer("remove_duplicated_vert");
    remove_duplicated_vert(first.rNs());
  }
  // Mesh 0's normals come from its whole triangle list, before a split;
  // the split's pieces share mesh 0's vertices and have no normals of their own.
  prepareModelNormals(root);
  if (split) xr_split_objects(root);
  for (const pnt& mesh : meshes.rNsa()) {
    if (mesh.has("texture")) out.texture = uploadTexture(mesh);  // a later texture replaces an earlier one
  }
  xr_objects_info(root);
  overallBox(meshes.rNsa(), out, root);
  for (const pnt& mesh : meshes.rNsa()) {
    if (!mesh.has("disablePaint")) mesh.addInt("disablePaint", 0);
  }
  return out;
}

}  // namespace quorel
