/*
 * Draws the 3-D scene. drawScene runs the frame store's camera view, then the volume cube under a
 * frustum, the view transform and the model scale; drawMeshView then draws the mesh once, or twice
 * with complementary colour masks for anaglyph stereo, and turns off the lighting state
 * afterwards. drawMeshPass sets the shader, lighting and eye for each pass. viewScale reads
 * view/Scale/value from the configuration root and falls back to 1, reporting the failure once per
 * Scene.
 */
#include "app/scene/scene.h"

#include <GL/gl.h>

#include <cmath>
#include <ostream>

#include "app/scene/view_frustum.h"
#include "quorel/diag.h"
#include "quorel/gpu_util.h"
#include "quorel/settings.h"

namespace quorel {

namespace {

// Anaglyph eyes sit this fraction of a quarter of the camera distance off the axis.
constexpr float kEyeSeparation = 0.1f;

constexpr GLfloat kLightAmbient[] = {0.2f, 0.2f, 0.2f, 1.0f};
constexpr GLfloat kLightDiffuse[] = {1.0f, 1.0f, 1.0f, 1.0f};
constexpr GLfloat kLightSpecular[] = {1.0f, 1.0f, 1.0f, 1.0f};
constexpr GLfloat kGlobalAmbient[] = {0.3f, 0.3f, 0.3f, 1.0f};

void loadFrustum(int width, int height) {
  // Both callers return on a zero width or height before calling this, so the division is defined;
  // 800 x 600 gives a horizontal half-extent of kFrustumHalfHeight times 1.333.
  const double aspect = static_cast<double>(width) / height;
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glFrustum(-kFrustumHalfHeight * aspect, kFrustumHalfHeight * aspect, -kFrustumHalfHeight, kFrustumHalfHeight,
            kFrustumNear, kFrustumFar);
}

void loadIdentityProjection() {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
}

// Multiplies the model-view matrix by the camera at `eye` looking at
// `target` with `up` pointing up.
void lookAt(const Imath::V3f& eye, const Imath::V3f& target, const Imath::V3f& up) {
  // f points forward, s = f cross up points right, and u is the corrected up; up must not be
  // parallel to the view direction, or the basis degenerates.
  const Imath::V3f f = (target - eye).normalized();
  const Imath::V3f s = (f % up).normalized();
  const Imath::V3f u = s % f;
  // Column-major storage, so the matrix's rows are s, u and -f; the translate that follows then
  // moves the eye to the origin.
  const GLfloat m[16] = {s.x, u.x, -f.x, 0, s.y, u.y, -f.y, 0, s.z, u.z, -f.z, 0, 0, 0, 0, 1};
  glMultMatrixf(m);
  glTranslatef(-eye.x, -eye.y, -eye.z);
}

void setLighting() {
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  // Clears depth so that each pass's mesh is tested only against itself.
  glClear(GL_DEPTH_BUFFER_BIT);
  glFrontFace(GL_CCW);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  glEnable(GL_AUTO_NORMAL);
  glEnable(GL_NORMALIZE);
  glDisable(GL_ALPHA_TEST);
  glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
  glEnable(GL_COLOR_MATERIAL);
  glLightfv(GL_LIGHT0, GL_AMBIENT, kLightAmbient);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, kLightDiffuse);
  glLightfv(GL_LIGHT0, GL_SPECULAR, kLightSpecular);
  // Two-sided lighting lights back faces too; every mesh pass draws with culling off.
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, kGlobalAmbient);
}

// Any mode other than kWire or kPoints, unknown values included, draws filled.
GLenum polygonModeOf(int mode) {
  switch (mode) {
    case kWire: return GL_LINE;
    case kPoints: return GL_POINT;
    default: return GL_FILL;
  }
}

}  // namespace

float Scene::viewScale() {
  try {
    return getRoot().child("view").child("Scale").child("value").rFloat();
  } catch (const char* message) {
    // The message appears once per Scene, while 1 is returned on every failing call.
    if (!scaleReported_) diag() << "view/Scale/value: " << message << " (the scene is drawn at scale 1)\n";
    scaleReported_ = true;
    return 1.0f;
  }
}

void Scene::drawScene(const SceneSettings& settings, const FrameStoreDrawing& store) {
  // The projection is reset before the size check, so a zero-sized window returns with the
  // identity projection loaded.
  loadIdentityProjection();
  if (settings.width == 0 || settings.height == 0) return;
  // The camera view is drawn under the identity projection, before the frustum is loaded.
  if (settings.cameraView && store.cameraView) store.cameraView(settings.width, settings.height);

  loadFrustum(settings.width, settings.height);
  glViewport(0, 0, settings.width, settings.height);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  // The volume cube gets the same view transform and model scale as the mesh pass.
  applyViewTransform(settings.transform);
  const float scale = modelScale(settings);
  glScalef(scale, scale, scale);
  if (settings.cameraView && store.volumeCube) store.volumeCube();

  loadIdentityProjection();
  drawMeshView(settings);
  getGPU()->unsetTarget();
}

void Scene::drawMeshView(const SceneSettings& settings) {
  loadIdentityProjection();
  if (settings.width == 0 || settings.height == 0) return;
  loadFrustum(settings.width, settings.height);
  glViewport(0, 0, settings.width, settings.height);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  glShadeModel(GL_SMOOTH);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();

  // In anaglyph mode the mesh is drawn twice into the same colour buffer; otherwise once.
  const int passes = settings.anaglyph ? 2 : 1;
  for (int pass = 0; pass < passes; ++pass) drawMeshPass(settings, pass, passes);

  // Unbinds the shader and turns off what setLighting enabled; the depth buffer is cleared for
  // whatever draws next, and depth testing is left off.
  getGPU()->setProgram(nullptr);
  QUOREL_GL_CHECK();
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glDisable(GL_LIGHTING);
  glDisable(GL_LIGHT0);
  glDisable(GL_AUTO_NORMAL);
  glDisable(GL_NORMALIZE);
  glDisable(GL_ALPHA_TEST);
  glEnable(GL_DEPTH_TEST);
  glClear(GL_DEPTH_BUFFER_BIT);
  glDisable(GL_DEPTH_TEST);
}

void Scene::drawMeshPass(const SceneSettings& settings, int pass, int passes) {
  // d is the dolly's z: the eyes look at (0, 0, d) and the light is placed relative to that depth.
  const float d = settings.transform.dolly.z;
  glPolygonMode(GL_FRONT_AND_BACK, polygonModeOf(settings.polygonMode));
  getGPU()->setProgram(&view_.program());
  QUOREL_GL_CHECK();
  setLighting();
  glDisable(GL_BLEND);
  view_.program().setUniformFloat("ampl", 1.0f);
  glDisable(GL_CULL_FACE);
  glClearDepth(1.0);
  glClear(GL_DEPTH_BUFFER_BIT);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);

  if (passes == 2) {
    // Red for the left eye, green and blue for the right; the colour
    // buffer is not cleared between them, so the two images overlay.
    const bool left = pass == 0;
    glColorMask(left, !left, !left, GL_TRUE);
    // Worked: d = -10 gives 0.1 times |-2.5| = 0.25, so the left eye sits at x = -0.25 and the
    // right at 0.25, both at z = 1.
    const float offset = kEyeSeparation * std::abs(0.25f * d) * (left ? -1.0f : 1.0f);
    glLoadIdentity();  // each eye from the axis, not from the other eye
    lookAt({offset, 0.0f, 1.0f}, {0.0f, 0.0f, d}, {0.0f, 1.0f, 0.0f});
  }

  glPushMatrix();
  glDisable(GL_CLIP_PLANE0);
  glTranslatef(0.0f, 0.0f, d);
  // GL transforms the light position by the current model-view, so lightPos is taken relative to
  // the point at depth d and before the view transform, which keeps the light fixed while the
  // model turns.
  glLightfv(GL_LIGHT0, GL_POSITION, settings.lightPos);
  glTranslatef(0.0f, 0.0f, -d);
  applyViewTransform(settings.transform);
  const float scale = modelScale(settings);
  glScalef(scale, scale, scale);
  glPushMatrix();
  // Moves the mesh's centre to the origin so the scale and the view rotation act about it; the
  // inner push and pop keep this translate out of the outer matrix.
  glTranslatef(-settings.centre.x, -settings.centre.y, -settings.centre.z);
  view_.draw(false);
  glPopMatrix();
  glPopMatrix();
}

}  // namespace quorel
