/*
 * Tests GpuContext under the GL fixture. glCheckError and QUOREL_GL_CHECK turn a pending GL error
 * into a thrown message. getGPU returns the context registered as global kGlobalGpuContext, with
 * its framebuffer and copy program. setTarget attaches a Texture and sets the viewport only when
 * the target's size differs from the cached one. bindSource binds a texture on a unit. Other tests
 * read back resetGPGPUState's GL state and step through the context's life cycle with releaseGPU
 * and initGPU.
 */
#include <GL/gl.h>

#include <array>
#include <sstream>
#include <string>

#include "support/thrown.h"
#include "quorel/diag.h"
#include "quorel/gl_entry.h"
#include "gl_fixture.h"
#include "quorel/glut_window.h"
#include "quorel/gpu_program.h"
#include "quorel/gpu_readback.h"
#include "quorel/gpu_util.h"
#include "quorel/handles.h"
#include "quorel/texture.h"
#include "quorel/texture_stack.h"

namespace quorel {

namespace {

using GpuContextTest = GlTest;

// Reads GL's current viewport as x, y, width and height.
std::array<GLint, 4> currentViewport() {
  std::array<GLint, 4> viewport{};
  glGetIntegerv(GL_VIEWPORT, viewport.data());
  return viewport;
}

TEST_F(GpuContextTest, AProvokedErrorThrowsItsNameWithFileAndLineAndReportsTheDepths) {
  // No error is pending at the start, so the check returns 0.
  EXPECT_EQ(QUOREL_GL_CHECK(), 0);
  std::ostringstream out;
  DiagRedirect capture(out);
  // Leaves GL_INVALID_ENUM pending.
  glEnable(0x7FFF);  // not a capability
  const std::string message = thrown([] { glCheckError("source.cpp", 42); });
  EXPECT_EQ(message, "glError in file source.cpp @ line 42: GL_INVALID_ENUM\n");
  // Before throwing, the check writes the same message to diag(), followed by the framebuffer's
  // red, green and blue bit depths.
  EXPECT_EQ(out.str(), message + "GL_RED_BITS      8\nGL_GREEN_BITS  8\nGL_BLUE_BITS    8\n");
  // The macro passes the caller's own file and line.
  glEnable(0x7FFF);
  int line = 0;
  // The comma operator records __LINE__ on the macro's own line, so both refer to the same line.
  const std::string fromMacro = thrown([&] { line = __LINE__, QUOREL_GL_CHECK(); });
  EXPECT_EQ(fromMacro,
            std::string("glError in file ") + __FILE__ + " @ line " + std::to_string(line) + ": GL_INVALID_ENUM\n");
  // The check clears the error it reports, so none is left pending.
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GpuContextTest, TheContextIsGlobalZeroWithItsFramebufferAndCopyProgram) {
  GpuContext* gpu = getGPU();
  ASSERT_NE(gpu, nullptr);
  EXPECT_EQ(Handle::getGlobal(kGlobalGpuContext), gpu);
  EXPECT_NE(gpu->framebuffer(), 0u);
  ASSERT_NE(gpu->copyProgram(), nullptr);
  EXPECT_NE(gpu->copyProgram()->handle(), 0u);
  // A fresh context has no target and a cached viewport of 0 x 0.
  EXPECT_EQ(gpu->target(), nullptr);
  EXPECT_EQ(gpu->viewportWidth(), 0);
  EXPECT_EQ(gpu->viewportHeight(), 0);
}

TEST_F(GpuContextTest, SetTargetSetsTheViewportOnlyWhenTheSizeChanges) {
  GpuContext& gpu = *getGPU();
  Texture first(kTexF1x32, 32, 16);
  Texture sameSize(kTexF1x32, 32, 16);
  Texture other(kTexF1x32, 8, 4);

  gpu.setTarget(&first);
  EXPECT_EQ(gpu.target(), &first);
  // The first target sets the viewport to its own size, 32 x 16.
  EXPECT_EQ(currentViewport(), (std::array<GLint, 4>{0, 0, 32, 16}));
  // A stray viewport shows which calls set it again.
  glViewport(0, 0, 1, 1);
  gpu.setTarget(&first);
  EXPECT_EQ(currentViewport(), (std::array<GLint, 4>{0, 0, 1, 1}));
  // A different texture of the same size becomes the target without resetting the viewport,
  // because only the size is compared.
  gpu.setTarget(&sameSize);
  EXPECT_EQ(gpu.target(), &sameSize);
  EXPECT_EQ(currentViewport(), (std::array<GLint, 4>{0, 0, 1, 1}));
  // A new size, 8 x 4, does reset the viewport.
  gpu.setTarget(&other);
  EXPECT_EQ(currentViewport(), (std::array<GLint, 4>{0, 0, 8, 4}));
  // After unsetTarget the cache is 0 x 0, so the same size is set again.
  gpu.unsetTarget();
  EXPECT_EQ(gpu.target(), nullptr);
  glViewport(0, 0, 1, 1);
  gpu.setTarget(&other);
  EXPECT_EQ(currentViewport(), (std::array<GLint, 4>{0, 0, 8, 4}));
}

TEST_F(GpuContextTest, ClearingTheTargetWritesIntoTheAttachedTexture) {
  Texture texture(kTexF1x32, 4, 2);
  getGPU()->setTarget(&texture);
  glClearColor(0.5f, 0.0f, 0.0f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  // readTexture returns the 4 × 2 = 8 floats, each the red value just cleared.
  EXPECT_EQ(readTexture(texture), std::vector<float>(8, 0.5f));
}

// A texture destroyed while it is the target must not stay the target: a new
// texture, possibly at the same address, would then never be attached and
// its passes would draw into the deleted one.
TEST_F(GpuContextTest, DestroyingTheTargetDetachesItSoTheNextTextureIsAttached) {
  GpuContext& gpu = *getGPU();
  // Raw storage lets the second texture be built at the exact address of the first.
  alignas(Texture) unsigned char storage[sizeof(Texture)];
  auto* first = new (storage) Texture(kTexF1x32, 4, 2);
  gpu.setTarget(first);
  // The destructor alone must clear the context's target.
  first->~Texture();
  EXPECT_EQ(gpu.target(), nullptr);

  auto* second = new (storage) Texture(kTexF1x32, 4, 2);  // same address
  gpu.setTarget(second);
  EXPECT_EQ(gpu.target(), second);
  glClearColor(0.25f, 0.0f, 0.0f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  // The clear must raise no GL error, which shows the second texture was really attached.
  EXPECT_EQ(QUOREL_GL_CHECK(), 0);
  EXPECT_EQ(readTexture(*second), std::vector<float>(8, 0.25f));
  second->~Texture();
}

TEST_F(GpuContextTest, BindSourceBindsOnTheGivenUnit) {
  Texture texture(kTexU1x8, 2, 2);
  getGPU()->bindSource(2, &texture);
  GLint active = 0, bound = 0;
  glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
  glGetIntegerv(GL_TEXTURE_BINDING_RECTANGLE_ARB, &bound);
  // bindSource leaves the given unit active, with the texture bound to the rectangle target.
  EXPECT_EQ(active, GL_TEXTURE0 + 2);
  EXPECT_EQ(static_cast<GLuint>(bound), texture.name());
}

TEST_F(GpuContextTest, NullTexturesRaise) {
  EXPECT_EQ(thrown([] { getGPU()->setTarget(nullptr); }), "GpuContext::setTarget: no texture");
  EXPECT_EQ(thrown([] { getGPU()->bindSource(0, nullptr); }), "GpuContext::bindSource: no texture");
  // Type 11 has no GPU class, so the stack holds no texture, and its setTarget raises the same
  // message as a null target.
  TextureStack noGpuClass(4, 4, 1, 11);
  EXPECT_EQ(thrown([&] { noGpuClass.setTarget(); }), "GpuContext::setTarget: no texture");
}

TEST_F(GpuContextTest, ResetGpgpuStateUndoesDrawingState) {
  for (const GLenum capability : {GL_BLEND, GL_DEPTH_TEST, GL_LIGHTING, GL_STENCIL_TEST, GL_ALPHA_TEST}) {
    glEnable(capability);
  }
  glDisable(GL_TEXTURE_RECTANGLE_ARB);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glTranslatef(1, 2, 3);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);

  // resetGPGPUState disables these capabilities and enables rectangle textures. It sets unpack
  // alignment to 1, loads an orthographic projection and an identity modelview, and ends in
  // modelview mode.
  resetGPGPUState();
  for (const GLenum capability : {GL_BLEND, GL_DEPTH_TEST, GL_LIGHTING, GL_STENCIL_TEST, GL_ALPHA_TEST}) {
    EXPECT_FALSE(glIsEnabled(capability)) << capability;
  }
  EXPECT_TRUE(glIsEnabled(GL_TEXTURE_RECTANGLE_ARB));
  GLint alignment = 0, mode = 0;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  EXPECT_EQ(alignment, 1);
  EXPECT_EQ(mode, GL_MODELVIEW);
  std::array<GLfloat, 16> projection{}, modelView{};
  glGetFloatv(GL_PROJECTION_MATRIX, projection.data());
  glGetFloatv(GL_MODELVIEW_MATRIX, modelView.data());
  // Orthographic over 0..1 x 0..1, depth -1..1: x' = 2x - 1, y' = 2y - 1, z' = -z.
  EXPECT_EQ(projection, (std::array<GLfloat, 16>{2, 0, 0, 0, 0, 2, 0, 0, 0, 0, -1, 0, -1, -1, 0, 1}));
  // The translation applied earlier is gone.
  EXPECT_EQ(modelView, (std::array<GLfloat, 16>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
}

TEST_F(GpuContextTest, ReleaseAndInitAgain) {
  // After release, getGPU is null and building a TextureStack raises.
  releaseGPU();
  EXPECT_EQ(getGPU(), nullptr);
  EXPECT_EQ(thrown([] { TextureStack stack(4, 4, 1, kTexF1x32); }), "TextureStack: no GPU context (getGPU() is null)");
  releaseGPU();  // nothing to release: no effect
  // initGPU without a window raises and creates no context.
  EXPECT_EQ(thrown([] { initGPU(nullptr); }), "initGPU: no window");
  EXPECT_EQ(getGPU(), nullptr);
  // A fresh window gives a new context, which getGPU then returns.
  GpuContext* again = initGPU(std::make_unique<GlutWindow>());
  EXPECT_EQ(getGPU(), again);
  // (A second GlutWindow would take the current context away from the first.)
  EXPECT_EQ(thrown([] { initGPU(nullptr); }), "initGPU: the GPU context exists already");
  // The refused second initGPU leaves the existing context in place.
  EXPECT_EQ(getGPU(), again);
}

}  // namespace

}  // namespace quorel
