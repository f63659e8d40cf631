/*
 * Sets up and replaces the view's model. The constructor compiles the lighting program and fills a
 * ramp texture, setModel copies a checked tree, showModel shares a prepared one, and
 * releaseBuffers frees the GL buffers. GL names in the tree are dropped whenever the model or its
 * buffers change, so the next draw rebuilds buffers rather than binding names this view never made
 * or has already deleted.
 */
#include "mesh/view/mesh_view.h"

#include <algorithm>
#include <vector>

#include "mesh/mesh_tree.h"
#include "quorel/diag.h"
#include "mesh/view/lighting_program.h"
#include "quorel/gl_entry.h"
#include "quorel/gpu_util.h"
#include "quorel/settings.h"

namespace quorel {

namespace {

// The ramp texture: value x / side in column x of every row.
void uploadRamp(const TextureStack& stack) {
  const Texture& texture = *stack.slot(0);
  // One float per texel: on a 512-wide texture, column 256 holds 0.5.
  std::vector<float> ramp(static_cast<std::size_t>(texture.width) * texture.height);
  for (std::size_t i = 0; i < ramp.size(); ++i)
    ramp[i] = static_cast<float>(i % texture.width) / static_cast<float>(texture.width);
  resetGPGPUState();
  glext::glActiveTexture(GL_TEXTURE0);
  glBindTexture(texture.target, texture.name());
  glTexSubImage2D(texture.target, 0, 0, 0, texture.width, texture.height, texture.format, GL_FLOAT, ramp.data());
  QUOREL_GL_CHECK();
}

// Stale GL names of a tree that came from elsewhere.
void dropBufferNames(const pnt& root) {
  pnt meshes;
  if (!root.find("meshes", meshes)) return;
  for (const pnt& mesh : meshes.rNsa()) {
    mesh.remove("vbo", false);
    mesh.remove("vboi", false);
  }
}

}  // namespace

MeshView::MeshView() : root(pnt::make(tNameSpace)) {
  program_ = std::make_unique<gpuProgram>();
  program_->setSources(kLightingVertexSource, kLightingFragmentSource);
  program_->Compile();
  texture_ = std::make_unique<TextureStack>(kViewTextureSide, kViewTextureSide, 1, kTexF1x32);
  uploadRamp(*texture_);
}

void MeshView::setModel(const pnt& tree) {
  validateModel(tree);
  // Validation comes first, so a bad tree leaves the view as it was. Releasing before the copy
  // clears the names in the old root.
  releaseBuffers();
  root.copyFrom(tree);
  dropBufferNames(root);
  selected = -1;
  if (getDebugLevel() > 0) root.dump("setModel::");
}

void MeshView::showModel(const pnt& model) {
  dropBufferNames(model);
  // The model is prepared before any view state changes, so a failure here leaves the view
  // unchanged.
  ModelPreparation prepared = prepareModelTree(model, false, false, false, center, scale);
  releaseBuffers();
  root = model;
  paintState = 0;
  selected = -1;
  adopt(std::move(prepared));
}

void MeshView::prepareModel(bool scaleFromFirst, bool weld, bool split) {
  adopt(prepareModelTree(root, scaleFromFirst, weld, split, center, scale));
}

void MeshView::adopt(ModelPreparation prepared) {
  std::copy_n(prepared.center, 3, center);
  std::copy_n(prepared.scale, 3, scale);
  // Without a texture from the preparation, the current texture stays.
  if (prepared.texture) texture_ = std::move(prepared.texture);
}

bool MeshView::owns(const pnt& mesh, const char* key) const {
  pnt name;
  // A name counts as owned only when it is an int and a key of buffers_, which rules out stale
  // names and names from elsewhere.
  return mesh.find(key, name) && name.type() == tInt && buffers_.contains(static_cast<GLuint>(name.rInt()));
}

void MeshView::releaseBuffers() {
  // Clearing destroys each GlBuffer, which deletes its GL buffer.
  buffers_.clear();
  dropBufferNames(root);
}

void MeshView::releaseBuffersGuarded() {
  try {
    releaseBuffers();
  } catch (const char*) {
    traceLabel("catch??");
  }
  // Clearing the existing map in place empties it for every holder of that map; a root that is not
  // a map is replaced by a new one.
  if (root.type() == tNameSpace) {
    root.rNs().clear();
  } else {
    root = pnt::make(tNameSpace);
  }
  paintState = 0;
  selected = -1;
}

}  // namespace quorel
