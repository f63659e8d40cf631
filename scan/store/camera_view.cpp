// What the store shows: the camera view (frame, overlay, pose cube and
// detected corners) and the volume in the 3-D view.

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <ostream>

#include "detect/pose_fit.h"
#include "quorel/diag.h"
#include "quorel/gl_entry.h"
#include "quorel/gpu_util.h"
#include "quorel/settings.h"
#include "quorel/texture.h"
#include "scan/store/cube_drawing.h"
#include "scan/store/image_storage.h"
#include "scan/store/unit_quad_pass.h"

namespace {

constexpr float kCornerMarkSize = 0.03f;  // normalised device units
constexpr int kSliceGridCells = 16;       // per side of a displayed slice

float configValue(const char* key) { return getRoot().child("image").child(key).child("value").rFloat(); }

// The slice display's "scale" and "offset" are in the configuration. The
// built-in one has neither: the window then draws no slices rather than
// failing every frame at a debug level.
bool slicesConfigured() {
  const pnt& root = getRoot();
  if (!root.has("image")) return false;
  const pnt& image = root.child("image");
  return image.has("scale") && image.has("offset");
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

void ImageStorage::paint() {
  if (viewHeight == 0 || viewWidth == 0 || frameStack == nullptr) return;
  if (getDebugLevel() != 0) traceLabel("paint model");
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  // A square viewport as high as the window shows the frame at full height,
  // from the left edge, centred vertically.
  const double side = static_cast<double>(viewHeight) / dataY * dataX;
  glViewport(0, static_cast<GLint>((side - viewHeight) * -0.5), static_cast<GLsizei>(side),
             static_cast<GLsizei>(side));
  beginUnitQuadPass();

  GpuContext& gpu = *getGPU();
  gpu.setProgram(frameProgram_.get());
  frameProgram_->setUniformInt("yuyv", yuyv ? 1 : 0);
  frameProgram_->setUniformFloat("scale", displayRange == 0 ? 65535.0f : 65535.0f / static_cast<float>(displayRange));
  frameProgram_->setUniformFloat("level", static_cast<float>(displayLevel) / 65535.0f + 0.5f);
  frameProgram_->setUniformFloat("imageS", static_cast<float>(dataY) / static_cast<float>(viewHeight));
  frameProgram_->setUniformFloat("imageH", static_cast<float>(dataY));
  gpu.bindSource(1, frameStack->slot(0));
  frameProgram_->setUniformInt("Image", 1);
  gpu.bindSource(2, edgeStack->slot(0));
  frameProgram_->setUniformInt("Image1", 2);
  drawFullTargetQuad();
  frameProgram_->unbind();
  resetDrawingState();

  if (frames.empty()) return;
  const pnt& frame = frames[static_cast<std::size_t>(std::clamp(currentFrame, 0, storedFrames() - 1))];
  const pnt& detection = frame.child("detection");
  const cArray& corners = detection.child("resultOK").rCa();
  readPose(detection);
  readCubeSize();
  if (!poseIsFinite(pose)) return;

  // The cube as the frame's pose sees it; the camera view shows row 0 at
  // the top, hence the flip.
  const PoseMatrix frameMatrix = PoseMatrix::forFrame(dataX, dataY, pose);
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
  const float* xy = corners.as<float>();
  for (int r = 0; r < 7; ++r)
    for (int c = 0; c < 12; ++c) {
      const float* point = xy + 2 * (12 * r + c);
      glPushMatrix();
      glTranslatef((std::trunc(point[0]) - static_cast<float>(dataX / 2)) * 2.0f / static_cast<float>(dataX),
                   (std::trunc(point[1]) - static_cast<float>(dataY / 2)) * -2.0f / static_cast<float>(dataX), 0);
      drawWireCube(kCornerMarkSize);
      glPopMatrix();
    }
  QUOREL_GL_CHECK();
}

void ImageStorage::drawVolume() {
  if (viewHeight == 0 || viewWidth == 0 || frames.empty() || busy()) return;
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
  glScalef(volumeCube.sizeX, volumeCube.sizeY, volumeCube.sizeZ);
  glTranslatef(-0.5f, -0.5f, -0.5f);
  if (slicesConfigured()) drawSlices();
  glPopMatrix();
  resetDrawingState();
}

void ImageStorage::drawSlices() {
  // Before any back-projection of this stream the slices hold nothing to
  // scale by (sliceScale 0): nothing is drawn.
  if (getDebugLevel() == 0 || sliceScale == 0) return;
  sliceProgram_->bind();
  glEnable(GL_BLEND);
  sliceProgram_->setUniformInt("image3d", 1);
  sliceProgram_->setUniformFloat("scale", configValue("scale") / sliceScale);
  sliceProgram_->setUniformFloat("offset", configValue("offset"));
  Matrix4 toTexels = identityMatrix();
  scaleMul(toTexels, kVolumeSide, kVolumeSide, 1);
  setO2Text(*sliceProgram_, toTexels);
  glColorMask(GL_TRUE, GL_FALSE, GL_FALSE, GL_FALSE);
  glBlendFunc(GL_ONE, GL_ONE);
  glext::glBlendEquation(GL_FUNC_ADD);
  QUOREL_GL_CHECK();
  const int32_t slices = volume->count();
  for (int32_t i = 0; i < slices; ++i) {
    getGPU()->bindSource(1, volume->slot(i));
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

void ImageStorage::drawOverlay(int32_t index) {
  if (frames.empty()) return;
  const pnt& frame = frames[static_cast<std::size_t>(std::clamp(index, 0, storedFrames() - 1))];
  pnt detection;
  if (!frame.find("detection", detection)) return;
  resetGPGPUState();
  glEnable(GL_TEXTURE_RECTANGLE_ARB);
  glDisable(GL_COLOR_MATERIAL);
  glDisable(GL_LIGHTING);
  // Draw into a cleared texture while slot 0 keeps the old overlay.
  clearSlotsToZero(*edgeStack, 0, 1);
  edgeStack->swap(0);

  readPose(detection);
  const PoseMatrix frameMatrix = PoseMatrix::forFrame(dataX, dataY, pose);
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
  glTranslatef(volumeCube.sizeX * -0.5f + volumeCube.offsetX, volumeCube.sizeY * -0.5f + volumeCube.offsetY, 0);
  glScalef(volumeCube.sizeX, volumeCube.sizeY, volumeCube.sizeZ);
  if (slicesConfigured()) drawSlices();
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);

  getGPU()->setProgram(nullptr);
  edgeStack->swap(0);
  getGPU()->unsetTarget();
  resetDrawingState();
}
