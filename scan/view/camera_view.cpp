// What the store shows: the camera view (frame, overlay, pose cube and
// detected corners) and the volume in the 3-D view.

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <ostream>

#include "detect/detection.h"
#include "quorel/diag.h"
#include "quorel/error.h"
#include "quorel/gl_entry.h"
#include "quorel/gpu_util.h"
#include "quorel/settings.h"
#include <vector>
#include "quorel/texture.h"
#include "scan/view/camera_view.h"
#include "scan/view/cube_drawing.h"
#include "scan/volume/back_projection.h"
#include "scan/volume/store_shaders.h"
#include "scan/volume/unit_quad_pass.h"
#include "scan/volume/volume_builder.h"

namespace quorel {

namespace {

constexpr float kCornerMarkSize = 0.03f;  // normalised device units
constexpr int kSliceGridCells = 16;       // per side of a displayed slice

std::unique_ptr<gpuProgram> compileProgram(const char* vertex, const char* fragment) {
  auto program = std::make_unique<gpuProgram>();
  program->setSources(vertex, fragment);
  program->Compile();
  return program;
}

void loadMatrix(GLenum mode, const Matrix4& m) {
  glMatrixMode(mode);
  glLoadMatrixd(m.data());
}

// Texture units, texturing, blending, colour material and lighting back to
// what the window drawing expects.
void resetDrawingState() {
  resetFixedFunctionTexturing();
  glDisable(GL_COLOR_MATERIAL);
  glDisable(GL_LIGHTING);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glext::glBlendEquation(GL_FUNC_ADD);
  glDisable(GL_BLEND);
  QUOREL_GL_CHECK();
}

}  // namespace

CameraView::CameraView()
    : frameProgram_(compileProgram(kFrameVertexShader, kFrameFragmentShader)),
      sliceProgram_(compileProgram(kSliceVertexShader, kSliceFragmentShader)) {}

void CameraView::streamCleared() {
  frames_.reset();
  overlay_.reset();
}

void CameraView::streamStarted(const StreamShape& shape) {
  frames_ = std::make_unique<TextureStack>(shape.width, shape.height, 2, kTexU1x16);
  overlay_ = std::make_unique<TextureStack>(shape.width, shape.height, 2, kTexF1x32);
  clearSlotsToZero(*overlay_, 0, 1);  // an empty overlay
  getGPU()->unsetTarget();
  shape_ = shape;
}

void CameraView::showFrame(const pnt& frame) {
  const Texture& texture = *frames_->slot(0);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_TEXTURE_RECTANGLE_ARB);
  getGPU()->bindSource(0, &texture);
  glTexSubImage2D(texture.target, 0, 0, 0, texture.width, texture.height, texture.format, GL_UNSIGNED_SHORT,
                  frame.child("data").rCa().data());
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_TEXTURE_RECTANGLE_ARB);
  QUOREL_GL_CHECK();
  getGPU()->unsetTarget();
}

void CameraView::setViewSize(int32_t width, int32_t height) {
  viewWidth_ = width;
  viewHeight_ = height;
}

const Texture* CameraView::frameTexture() const { return frames_ == nullptr ? nullptr : frames_->slot(0); }

void CameraView::paint(const pnt* frame, const CubePlacement& cube) {
  if (viewHeight_ == 0 || viewWidth_ == 0 || frames_ == nullptr) return;
  if (getDebugLevel() != 0) traceLabel("paint model");
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  // A square viewport as high as the window shows the frame at full height,
  // from the left edge, centred vertically.
  const double side = static_cast<double>(viewHeight_) / shape_.height * shape_.width;
  glViewport(0, static_cast<GLint>((side - viewHeight_) * -0.5), static_cast<GLsizei>(side),
             static_cast<GLsizei>(side));
  beginUnitQuadPass();

  GpuContext& gpu = *getGPU();
  gpu.setProgram(frameProgram_.get());
  frameProgram_->setUniformInt("yuyv", shape_.yuyv ? 1 : 0);
  frameProgram_->setUniformFloat("scale", levels_.range == 0 ? 65535.0f : 65535.0f / static_cast<float>(levels_.range));
  frameProgram_->setUniformFloat("level", static_cast<float>(levels_.level) / 65535.0f + 0.5f);
  frameProgram_->setUniformFloat("imageS", static_cast<float>(shape_.height) / static_cast<float>(viewHeight_));
  frameProgram_->setUniformFloat("imageH", static_cast<float>(shape_.height));
  gpu.bindSource(1, frames_->slot(0));
  frameProgram_->setUniformInt("Image", 1);
  gpu.bindSource(2, overlay_->slot(0));
  frameProgram_->setUniformInt("Image1", 2);
  drawFullTargetQuad();
  frameProgram_->unbind();
  resetDrawingState();

  if (frame == nullptr) return;
  const Detection seen = detectionFromMap(frame->child("detection"), cube.board);
  const CameraPose& pose = seen.pose;
  if (!poseIsFinite(pose)) return;

  // The cube as the frame's pose sees it; the camera view shows row 0 at
  // the top, hence the flip.
  const PoseMatrix frameMatrix = PoseMatrix::forFrame(shape_.width, shape_.height, pose);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  loadMatrix(GL_PROJECTION, frameMatrix.projection());
  glScalef(1, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  loadMatrix(GL_MODELVIEW, frameMatrix.modelView());
  glTranslatef(cube.offsetX, cube.offsetY, 0);
  glScalef(cube.sizeX, cube.sizeY, cube.sizeZ);
  glTranslatef(0, 0, 0.5f);
  drawWireCube(1);
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);

  // Detected corners; missing ones (-1000) land far outside the view.
  glColor3ub(255, 255, 255);
  for (const Imath::V2f& point : seen.corners.cells()) {
    glPushMatrix();
    glTranslatef((std::trunc(point.x) - static_cast<float>(shape_.width / 2)) * 2.0f / static_cast<float>(shape_.width),
                 (std::trunc(point.y) - static_cast<float>(shape_.height / 2)) * -2.0f / static_cast<float>(shape_.width),
                 0);
    drawWireCube(kCornerMarkSize);
    glPopMatrix();
  }
  QUOREL_GL_CHECK();
}

void CameraView::drawVolume(const CubePlacement& cube, VolumeBuilder& volume) {
  if (viewHeight_ == 0 || viewWidth_ == 0) return;
  glMatrixMode(GL_MODELVIEW);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glPushMatrix();
  glScalef(cube.sizeX, cube.sizeY, cube.sizeZ);
  if (getDebugLevel() != 0) {
    glColor3ub(0, 0, 0);
    drawSolidCube(1);
  } else {
    drawWireCube(1);
  }
  glPopMatrix();
  // The slices stand where the volume was built, whatever the slider says now.
  glPushMatrix();
  const CubePlacement& built = volume.cube();
  glScalef(built.sizeX, built.sizeY, built.sizeZ);
  glTranslatef(-0.5f, -0.5f, -0.5f);
  if (slices_) drawSlices(volume);
  glPopMatrix();
  resetDrawingState();
}

void CameraView::drawSlices(VolumeBuilder& volume) {
  // The built-in configuration has no slice display; before any
  // back-projection of this stream the slices hold nothing to scale by
  // (slice scale 0): nothing is drawn.
  if (getDebugLevel() == 0 || volume.sliceScale() == 0) return;
  if (!slices_) raiseError("[%s] not found", "scale");
  sliceProgram_->bind();
  glEnable(GL_BLEND);
  sliceProgram_->setUniformInt("image3d", 1);
  sliceProgram_->setUniformFloat("scale", slices_->scale / volume.sliceScale());
  sliceProgram_->setUniformFloat("offset", slices_->offset);
  Matrix4 toTexels = identityMatrix();
  scaleMul(toTexels, kVolumeSide, kVolumeSide, 1);
  setO2Text(*sliceProgram_, toTexels);
  glColorMask(GL_TRUE, GL_FALSE, GL_FALSE, GL_FALSE);
  glBlendFunc(GL_ONE, GL_ONE);
  glext::glBlendEquation(GL_FUNC_ADD);
  QUOREL_GL_CHECK();
  TextureStack& stack = volume.slices();
  const int32_t slices = stack.count();
  for (int32_t i = 0; i < slices; ++i) {
    getGPU()->bindSource(1, stack.slot(i));
    const float w = static_cast<float>(i) / static_cast<float>(slices);
    for (int j = 0; j < kSliceGridCells; ++j) {
      glBegin(GL_TRIANGLE_STRIP);
      for (int m = 0; m <= kSliceGridCells; ++m) {
        const float u = static_cast<float>(m) / kSliceGridCells;
        glVertex3f(u, static_cast<float>(j) / kSliceGridCells, w);
        glVertex3f(u, static_cast<float>(j + 1) / kSliceGridCells, w);
      }
      glEnd();
    }
  }
  glDisable(GL_BLEND);
  // Unbound here, so the scene's later fixed-function drawing is not shaded by it.
  sliceProgram_->unbind();
  QUOREL_GL_CHECK();
}

void CameraView::drawOverlay(const StoredFrame& frame, VolumeBuilder& volume) {
  if (overlay_ == nullptr) return;
  resetGPGPUState();
  glEnable(GL_TEXTURE_RECTANGLE_ARB);
  glDisable(GL_COLOR_MATERIAL);
  glDisable(GL_LIGHTING);
  // Draw into a cleared texture while slot 0 keeps the old overlay.
  clearSlotsToZero(*overlay_, 0, 1);
  overlay_->swap(0);

  const CameraPose& pose = frame.pose;
  const PoseMatrix frameMatrix = PoseMatrix::forFrame(shape_.width, shape_.height, pose);
  const std::array<double, 4>& viewport = frameMatrix.viewport();
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glViewport(static_cast<GLint>(viewport[0]), static_cast<GLint>(viewport[1]), static_cast<GLsizei>(viewport[2]),
             static_cast<GLsizei>(viewport[3]));
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  loadMatrix(GL_PROJECTION, frameMatrix.projection());  // no flip: the overlay keeps frame row order
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  loadMatrix(GL_MODELVIEW, frameMatrix.modelView());
  const CubePlacement& built = volume.cube();
  glTranslatef(built.sizeX * -0.5f + built.offsetX, built.sizeY * -0.5f + built.offsetY, 0);
  glScalef(built.sizeX, built.sizeY, built.sizeZ);
  if (slices_) drawSlices(volume);
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);

  getGPU()->setProgram(nullptr);
  overlay_->swap(0);
  getGPU()->unsetTarget();
  resetDrawingState();
}

}  // namespace quorel
