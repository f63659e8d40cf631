#pragma once
// Model preparation on a model root that need not belong to a view yet, so
// that a freshly loaded model can be prepared before it replaces the shown
// one. MeshView::prepareModel and MeshView::showModel adopt the result.

#include <memory>

#include "quorel/texture_stack.h"
#include "quorel/tree.h"

namespace quorel {

struct ModelPreparation {
  float center[3] = {0, 0, 0};  // centre of the whole model's box
  float scale[3] = {1, 1, 1};   // extent of the whole model's box
  // The last textured mesh's "texture" on the GPU (type 6 with "RGBA", else
  // type 2); null when no mesh has a texture.
  std::unique_ptr<TextureStack> texture;
};

// Prepares `root` in place: optionally takes centre/extent from mesh 0
// (scale), welds (weld) and splits (split) mesh 0; computes normals for
// mesh 0, and for every later mesh with its own "vert" whose "norm" is
// missing or not one normal per vertex; uploads textures; writes the
// bounding keys, the overall box and "disablePaint" = 0 where missing.
// `center` and `scale` are the values to start from (the view's). A root
// without meshes or with an empty list changes nothing. Raises "[%s] not
// found" when mesh 0 lacks "vert" or "verti", validateModel's message, or a
// texture's GL error. A failure of the overall box (step after the bounds)
// dumps the root as "catch::" and keeps the values reached.
ModelPreparation prepareModelTree(const pnt& root, bool scale, bool weld, bool split, const float center[3],
                                  const float extent[3]);

}  // namespace quorel
