/*
 * Accumulates one frame's edge image into every slice of a volume on the GPU. The constructor
 * fixes the number of slices drawn per pass, checks it against the render target capacity and
 * compiles the program with that count baked in. run binds the program, loads the frame's
 * uniforms, binds the edge image on unit 1, then binds each run of slices as targets and draws a
 * grid over it under additive blending. Scoped helper objects restore blending and unbind the
 * targets even when a GL check raises. setO2Text and clearSlotsToZero are also used by the camera
 * view.
 */
#include "scan/volume/back_projection.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <string>
#include <vector>

#include "quorel/error.h"
#include "quorel/gl_entry.h"
#include "quorel/gpu_util.h"
#include "quorel/texture.h"
#include "quorel/texture_stack.h"
#include "scan/volume/store_shaders.h"
#include "scan/volume/unit_quad_pass.h"

namespace quorel {

namespace {

constexpr int kGridCells = 32;  // per side of a slice: the lens term is exact at the grid vertices

// The unit square at height w as kGridCells strips of quads.
void drawSliceGrid(float w) {
  // Strip s covers rows s - 1 to s, giving 32 strips of 33 vertex pairs.
  for (int s = 1; s <= kGridCells; ++s) {
    glBegin(GL_TRIANGLE_STRIP);
    for (int t = 0; t <= kGridCells; ++t) {
      const float u = static_cast<float>(t) / kGridCells;
      glVertex3f(u, static_cast<float>(s - 1) / kGridCells, w);
      glVertex3f(u, static_cast<float>(s) / kGridCells, w);
    }
    glEnd();
  }
  QUOREL_GL_CHECK();
}

// Blending that adds each fragment to what its target holds, for the
// lifetime of the object; the blending state before it comes back after.
class AdditiveBlending {
 public:
  // The current blend state is captured before anything is changed, so the destructor can put it
  // back.
  AdditiveBlending() : wasEnabled_(glIsEnabled(GL_BLEND) == GL_TRUE) {
    glGetIntegerv(GL_BLEND_SRC, &source_);
    glGetIntegerv(GL_BLEND_DST, &destination_);
    glGetIntegerv(GL_BLEND_EQUATION, &equation_);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glext::glBlendEquation(GL_FUNC_ADD);
    QUOREL_GL_CHECK();
  }
  ~AdditiveBlending() {
    glBlendFunc(static_cast<GLenum>(source_), static_cast<GLenum>(destination_));
    glext::glBlendEquation(static_cast<GLenum>(equation_));
    // Blending is switched off only if it was off on entry.
    if (!wasEnabled_) glDisable(GL_BLEND);
  }
  AdditiveBlending(const AdditiveBlending&) = delete;
  AdditiveBlending& operator=(const AdditiveBlending&) = delete;

 private:
  bool wasEnabled_;
  // Used only as a start; glGetIntegerv overwrites them in the constructor.
  GLint source_ = GL_ONE;
  GLint destination_ = GL_ZERO;
  GLint equation_ = GL_FUNC_ADD;
};

}  // namespace

void setO2Text(const gpuProgram& program, const Matrix4& matrix) {
  GLfloat values[16];
  // Elements 0 to 15 in Matrix4's storage order, narrowed to float.
  for (int i = 0; i < 16; ++i) values[i] = static_cast<GLfloat>(matrix[static_cast<std::size_t>(i)]);
  program.setUniformMatrix4("O2Text", values);
}

void clearSlotsToZero(TextureStack& stack, int32_t first, int32_t count) {
  GLfloat previous[4];
  // The window's clear colour is saved so that only these slots are cleared with zero.
  glGetFloatv(GL_COLOR_CLEAR_VALUE, previous);
  glClearColor(0, 0, 0, 0);
  // Each slot from first to first + count - 1 goes through clearSwap once; first 0, count 1
  // touches slot 0 only.
  for (int32_t j = first; j < first + count; ++j) stack.clearSwap(j);
  glClearColor(previous[0], previous[1], previous[2], previous[3]);
  QUOREL_GL_CHECK();
}

BackProjection::BackProjection(int slicesPerPass) {
  // The limit is the smaller of 8 and the number of targets that can be bound at once: a capacity
  // of 4 gives 4.
  const int allowed = std::min(kMostSlicesPerPass, targets_.capacity());
  // Negative counts and counts above the limit raise before anything is compiled.
  if (slicesPerPass < 0 || slicesPerPass > allowed)
    raiseError("BackProjection: %d slices per pass, 0..%d allowed", slicesPerPass, allowed);
  // A request of 0 selects the largest allowed count.
  slicesPerPass_ = slicesPerPass == 0 ? allowed : slicesPerPass;
  // The defines are prepended to both shader sources so that both stages are compiled for the same
  // count.
  const std::string slices = "#define SLICES " + std::to_string(slicesPerPass_) + "\n#define NEWTON_STEPS " +
                             std::to_string(kSquareNewtonSteps) + "\n";
  program_.Compile((slices + kBackProjectionVertexShader).c_str(), (slices + kBackProjectionFragmentShader).c_str());
}

void BackProjection::setUniforms(const BackProjectionFrame& frame, int32_t slices) {
  setO2Text(program_, frame.volumeToClip);
  program_.setUniformFloat("wpx", static_cast<float>(frame.viewport[0]));
  program_.setUniformFloat("wpy", static_cast<float>(frame.viewport[1]));
  program_.setUniformFloat("wpz", static_cast<float>(frame.viewport[2]));
  program_.setUniformFloat("wpw", static_cast<float>(frame.viewport[3]));
  program_.setUniformFloat("centerX", static_cast<float>(frame.lens.centerX()));
  program_.setUniformFloat("centerY", static_cast<float>(frame.lens.centerY()));
  program_.setUniformFloat("a", static_cast<float>(frame.lens.a()));
  program_.setUniformFloat("b", static_cast<float>(frame.lens.b()));
  program_.setUniformFloat("invWid", static_cast<float>(frame.lens.invWid()));
  program_.setUniformFloat("lensSquare", static_cast<float>(frame.lens.square()));
  program_.setUniformFloat("lensDivision", static_cast<float>(frame.lens.division()));
  program_.setUniformFloat("updateF", frame.weight);
  // (Folded away by the compiler in a program of one slice a pass.)
  if (slicesPerPass_ > 1) program_.setUniformFloat("sliceStep", 1.0f / static_cast<float>(slices));
  // The edge image is sampled from texture unit 1, where run binds it.
  program_.setUniformInt("Image", 1);
  QUOREL_GL_CHECK();
}

void BackProjection::run(TextureStack& volume, const Texture& edges, const BackProjectionFrame& frame) {
  GpuContext& gpu = *getGPU();
  // The context's framebuffer is not bound while the slices are drawn.
  gpu.unsetTarget();
  program_.bind();
  // The slice count is read from the volume on every run, so volumes of any size can share one
  // program.
  const int32_t slices = volume.count();
  setUniforms(frame, slices);
  gpu.bindSource(1, &edges);

  beginUnitQuadPass();
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  QUOREL_GL_CHECK();

  {
    // Inside this block, blending and the target bindings are undone when it ends, even if a GL
    // check raises in the loop.
    const AdditiveBlending adding;
    // Declared after the blending, so the targets are unbound before the blending state is
    // restored.
    const struct Unbind {
      SliceTargets& targets;
      ~Unbind() { targets.unbind(); }
    } unbindAfter{targets_};
    std::vector<Texture*> run;
    // With 20 slices and 8 per pass, the runs are 0-7, 8-15 and 16-19; the last run binds only 4
    // targets.
    for (int32_t first = 0; first < slices; first += slicesPerPass_) {
      run.clear();
      for (int32_t j = first; j < std::min(slices, first + slicesPerPass_); ++j) run.push_back(volume.slot(j));
      targets_.bind(run);
      // Only the first slice's height in the run, j / n, is passed here; the spacing 1 / slices
      // reaches the program as sliceStep.
      drawSliceGrid(static_cast<float>(first) / static_cast<float>(slices));
    }
  }
  program_.unbind();
  // The context's framebuffer is unset again, so later drawing goes to the window.
  gpu.unsetTarget();
}

}  // namespace quorel
