#pragma once
// MeshView: the model the 3-D view shows, drawn with one GLSL lighting
// program from GL buffers that are built on the first draw of each mesh.
//
// The model root follows mesh/mesh_tree.h. The view writes "color" (display
// colour, int32 3 x 1), "vbo" and "vboi" (GL names of the mesh's vertex and
// element buffers) into the mesh maps; the selection tools toggle
// "disablePaint". Vertex buffer of a mesh with s = 3 x N floats of "vert":
// positions, normals ("norm") at byte 4s, texture coordinates ("textc", in
// texels of the view texture) at byte 8s. A mesh without its own "vert"
// draws from the buffer of the last mesh before it that has one.
//
// The view owns every GL buffer it makes, so buffers go with the view or
// with releaseBuffers, whatever happens to the tree. Everything runs on the
// thread of the current GL context, after initGPU (the handle registry must
// be set).

#include <cstdint>
#include <map>
#include <memory>

#include "mesh/view/gl_buffer.h"
#include "mesh/view/model_preparation.h"
#include "quorel/gpu_program.h"
#include "quorel/texture_stack.h"
#include "quorel/tree.h"

namespace quorel {

// Side of the view texture made at construction, in texels.
inline constexpr int32_t kViewTextureSide = 512;

class MeshView {
 public:
  // Compiles the lighting program and makes the 512 x 512 ramp texture
  // (value x / 512 in column x). Raises the program's compile errors or the
  // texture's GL errors.
  MeshView();
  MeshView(const MeshView&) = delete;
  MeshView& operator=(const MeshView&) = delete;

  // The view's model becomes a deep copy of `tree` (which must hold a map).
  // The tree is checked with validateModel first: on a violation its message
  // is raised and the view keeps its model. GL names copied from elsewhere
  // ("vbo", "vboi") are dropped, the buffers of the previous model are
  // released and the selection is cleared. Dumps the model ("setModel::")
  // above debug level 0.
  void setModel(const pnt& tree);

  // Prepares `model` (a tree read by loadModel, shared, not copied) with
  // prepareModel(false, false, false) and, only when that succeeds, makes it
  // the view's model with its centre, extent and texture; buffers of the
  // previous model are released, paintState is 0 and nothing is selected.
  // On failure the view is unchanged and the preparation's message raised.
  void showModel(const pnt& model);

  // Readies `root` for drawing: per-vertex normals, the model texture on the
  // GPU, bounds, `center` and `scale`, "disablePaint" = 0 where missing. On
  // request it first takes `center`/`scale` from mesh 0 (scale), welds
  // mesh 0 (weld) and splits it into its connected pieces (split). Raises
  // "[%s] not found" when mesh 0 lacks "vert" or "verti", validateModel's
  // message for a broken tree, or the texture's GL error (a model texture
  // too large for the driver); `root` may then hold new normals, but the
  // view's centre, extent and texture are unchanged. A root without meshes
  // (or with an empty list) is left alone.
  void prepareModel(bool scale, bool weld, bool split);

  // Draws every mesh whose "disablePaint" equals paintState and that has
  // more than minTriangles triangles. The caller has the lighting program
  // (program()) bound, its "ampl" set, the light, projection and model-view
  // in place. The matrices and viewport are saved for pick and the
  // selection tools. A mesh that cannot be drawn (missing keys, an index
  // beyond its vertex buffer) ends the frame at that mesh; nothing escapes.
  // In select mode the selected mesh keeps its colour and every second pixel
  // column is dropped; otherwise it is drawn in (200, 16, 90).
  void draw(bool selectMode);

  // Deletes the GL buffers of every mesh and removes their "vbo"/"vboi"
  // keys, so that the next draw builds them again rather than binding
  // deleted names.
  void releaseBuffers();
  // releaseBuffers, then empties the map held by `root` (the map itself
  // stays); paintState 0, nothing selected. Never raises.
  void releaseBuffersGuarded();

  // The index of the visible mesh whose triangle the viewing ray through
  // window point (winX, winY) (y from the top) meets nearest the viewer, or
  // -1. side 0 takes every hit, 1 only front-to-back crossings (+1 of
  // intersectRayTriangle), 2 only faces seen from the front (-1). winZ is
  // the window depth the ray starts at. Stores the hit in pickPoint. Uses
  // what the last draw saved; -1 on any failure.
  int pick(double winX, double winY, int side, float winZ);
  // Toggles "disablePaint" of the visible meshes whose centre projects
  // outside the saved viewport. A failure stops it silently.
  void toggleOutsideViewport();
  // Toggles "disablePaint" of the visible meshes that do not lie within the
  // selected mesh's box. Nothing when no mesh is selected.
  void isolateSelected();

  gpuProgram& program() const { return *program_; }
  TextureStack& texture() const { return *texture_; }

  pnt root;
  float scale[3] = {1, 1, 1};
  float center[3] = {0, 0, 0};
  int32_t minTriangles = 3;
  uint8_t paintState = 0;
  int32_t selected = -1;
  float pickPoint[3] = {0, 0, 0};
  double projection[16] = {};
  double modelview[16] = {};
  int32_t viewport[4] = {};

 private:
  // Builds the buffers of `mesh` unless it has buffers of this view
  // ("vbo"/"vboi" name buffers this view owns).
  void ensureBuffers(const pnt& mesh, int64_t verticesInForce);
  void drawMeshes(const cNameSpaceArray& meshes, bool selectMode);
  void adopt(ModelPreparation prepared);
  bool owns(const pnt& mesh, const char* key) const;

  std::unique_ptr<gpuProgram> program_;
  std::unique_ptr<TextureStack> texture_;
  std::map<GLuint, GlBuffer> buffers_;  // every buffer made for the model, by GL name
};

}  // namespace quorel
