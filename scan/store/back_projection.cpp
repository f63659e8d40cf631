/*
 * Runs the back-projection program over each slice of a volume texture stack, with one frame's
 * edge texture and the slice's current texture as its inputs. run loads the frame's volume-to-clip
 * matrix, viewport, lens terms and weight as uniforms, then draws a grid across each slice in
 * turn. The two helpers are also used by the store's overlay and slice drawing.
 */
#include "scan/store/back_projection.h"

#include <GL/gl.h>

#include "quorel/gpu_util.h"
#include "quorel/texture.h"
#include "quorel/texture_stack.h"
#include "scan/store/store_shaders.h"

namespace {

constexpr int kGridCells = 32;  // per side of a slice: the lens term is exact at the grid vertices

// The unit square at height w as kGridCells strips of quads.
void drawSliceGrid(float w) {
  // Each strip joins grid rows s-1 and s with 33 vertex pairs, so 32 strips cover the square.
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

}  // namespace

// The 16 values are passed in the matrix's own element order, narrowed to float.
void setO2Text(const gpuProgram& program, const Matrix4& matrix) {
  GLfloat values[16];
  for (int i = 0; i < 16; ++i) values[i] = static_cast<GLfloat>(matrix[static_cast<std::size_t>(i)]);
  program.setUniformMatrix4("O2Text", values);
}

void clearSlotsToZero(TextureStack& stack, int32_t first, int32_t count) {
  GLfloat previous[4];
  // The caller's clear colour is restored afterwards, so only these slots are cleared to zero.
  glGetFloatv(GL_COLOR_CLEAR_VALUE, previous);
  glClearColor(0, 0, 0, 0);
  for (int32_t j = first; j < first + count; ++j) stack.clearSwap(j);
  glClearColor(previous[0], previous[1], previous[2], previous[3]);
  QUOREL_GL_CHECK();
}

BackProjection::BackProjection() { program_.Compile(kBackProjectionVertexShader, kBackProjectionFragmentShader); }

void BackProjection::run(TextureStack& volume, const Texture& edges, const BackProjectionFrame& frame) {
  GpuContext& gpu = *getGPU();
  volume.setTarget();
  program_.bind();
  volume.setTarget();
  setO2Text(program_, frame.volumeToClip);
  program_.setUniformFloat("wpx", static_cast<float>(frame.viewport[0]));
  program_.setUniformFloat("wpy", static_cast<float>(frame.viewport[1]));
  program_.setUniformFloat("wpz", static_cast<float>(frame.viewport[2]));
  program_.setUniformFloat("wpw", static_cast<float>(frame.viewport[3]));
  program_.setUniformFloat("centerX", static_cast<float>(frame.lens.centerX));
  program_.setUniformFloat("centerY", static_cast<float>(frame.lens.centerY));
  program_.setUniformFloat("a", static_cast<float>(frame.lens.a));
  program_.setUniformFloat("b", static_cast<float>(frame.lens.b));
  program_.setUniformFloat("invWid", static_cast<float>(frame.lens.invWid));
  program_.setUniformFloat("updateF", frame.weight);
  program_.setUniformInt("Image", 1);
  program_.setUniformInt("Acc3d", 2);
  QUOREL_GL_CHECK();

  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // The fixed-function matrices become identity inside an orthographic box from -1 to 1 on every
  // axis.
  glOrtho(-1, 1, -1, 1, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_TEXTURE_RECTANGLE_ARB);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  QUOREL_GL_CHECK();

  const int32_t slices = volume.count();
  for (int32_t j = 0; j < slices; ++j) {
    gpu.bindSource(1, &edges);
    gpu.bindSource(2, volume.slot(j));
    // Slice j lies at depth j/slices, so with 64 slices the last one lies at 63/64.
    drawSliceGrid(static_cast<float>(j) / static_cast<float>(slices));
    volume.swap(j);
  }
  program_.unbind();
  gpu.unsetTarget();
}
