// The entry points the program's own passes do not call yet, called through
// the real driver: 3-D textures, assembly fragment programs, texture
// coordinates of a second unit and framebuffer slices of a 3-D texture.

#include "quorel/gl_entry.h"

#include <GL/gl.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "gl_fixture.h"
#include "quorel/gpu_util.h"

namespace quorel {

namespace {

constexpr int kSide = 4, kSlices = 2, kTexels = kSide * kSide;

class GlEntryTest : public GlTest {
 protected:
  void SetUp() override {
    GlTest::SetUp();
    if (IsSkipped()) return;
    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_3D, texture_);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    const std::vector<uint8_t> zeros(kTexels * kSlices * 4, 0);
    glext::glTexImage3D(GL_TEXTURE_3D, 0, GL_RGBA8, kSide, kSide, kSlices, 0, GL_RGBA, GL_UNSIGNED_BYTE, zeros.data());
    QUOREL_GL_CHECK();
  }
  void TearDown() override {
    if (texture_ != 0) glDeleteTextures(1, &texture_);
    if (getGPU() != nullptr) getGPU()->unsetTarget();  // the context's own target and viewport again
  }

  // Slice z of the texture, RGBA bytes.
  std::vector<uint8_t> slice(int z) {
    std::vector<uint8_t> all(kTexels * kSlices * 4);
    glBindTexture(GL_TEXTURE_3D, texture_);
    glGetTexImage(GL_TEXTURE_3D, 0, GL_RGBA, GL_UNSIGNED_BYTE, all.data());
    QUOREL_GL_CHECK();
    return {all.begin() + z * kTexels * 4, all.begin() + (z + 1) * kTexels * 4};
  }

  // Texels of `bytes` within one step of the colour.
  static int countNear(const std::vector<uint8_t>& bytes, const uint8_t (&rgba)[4]) {
    int count = 0;
    for (std::size_t i = 0; i + 3 < bytes.size(); i += 4) {
      bool near = true;
      for (int k = 0; k < 4; ++k) near = near && std::abs(int(bytes[i + k]) - int(rgba[k])) <= 1;
      count += near;
    }
    return count;
  }

  GLuint texture_ = 0;
};

TEST_F(GlEntryTest, ThreeDTextureSlicesAreWrittenOneByOne) {
  std::vector<uint8_t> pattern(kTexels * 4);
  for (std::size_t i = 0; i < pattern.size(); i += 4) pattern[i] = 200, pattern[i + 3] = 255;
  glext::glTexSubImage3D(GL_TEXTURE_3D, 0, 0, 0, 1, kSide, kSide, 1, GL_RGBA, GL_UNSIGNED_BYTE, pattern.data());
  QUOREL_GL_CHECK();
  EXPECT_EQ(slice(1), pattern);
  EXPECT_EQ(countNear(slice(0), {0, 0, 0, 0}), kTexels);
}

TEST_F(GlEntryTest, AnAssemblyProgramDrawsTheSecondUnitsCoordinatesIntoATextureSlice) {
  static const char kProgram[] = "!!ARBfp1.0\nMOV result.color, fragment.texcoord[1];\nEND\n";
  GLuint program = 0;
  glext::glGenProgramsARB(1, &program);
  glext::glBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, program);
  glext::glProgramStringARB(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, sizeof kProgram - 1, kProgram);
  QUOREL_GL_CHECK();

  GLuint framebuffer = 0;
  glext::glGenFramebuffersEXT(1, &framebuffer);
  glext::glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
  glext::glFramebufferTexture3DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_3D, texture_, 0, 0);
  QUOREL_GL_CHECK();
  glViewport(0, 0, kSide, kSide);
  glEnable(GL_FRAGMENT_PROGRAM_ARB);
  glBegin(GL_QUADS);  // the whole target in the 0 .. 1 projection of the passes
  glext::glMultiTexCoord2f(GL_TEXTURE1, 0.25f, 0.75f);
  glVertex2f(0, 0);
  glVertex2f(1, 0);
  glVertex2f(1, 1);
  glVertex2f(0, 1);
  glEnd();
  glDisable(GL_FRAGMENT_PROGRAM_ARB);
  glext::glBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, 0);
  glext::glDeleteProgramsARB(1, &program);
  glext::glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
  glext::glDeleteFramebuffersEXT(1, &framebuffer);
  QUOREL_GL_CHECK();

  // (s, t, r, q) = (0.25, 0.75, 0, 1) on every texel of slice 0 only.
  EXPECT_EQ(countNear(slice(0), {64, 191, 0, 255}), kTexels);
  EXPECT_EQ(countNear(slice(1), {0, 0, 0, 0}), kTexels);
}

// The parameter is taken when the program is linked.
TEST_F(GlEntryTest, ProgramParametersReachTheDriver) {
  const GLuint program = glext::glCreateProgram();
  glext::glProgramParameteriEXT(program, GL_PROGRAM_SEPARABLE, GL_TRUE);
  EXPECT_EQ(QUOREL_GL_CHECK(), 0);
  const GLuint shader = glext::glCreateShader(GL_FRAGMENT_SHADER);
  const char* source = "void main() { gl_FragColor = vec4(1.0); }\n";
  glext::glShaderSource(shader, 1, &source, nullptr);
  glext::glCompileShader(shader);
  glext::glAttachShader(program, shader);
  glext::glLinkProgram(program);
  GLint separable = -1;
  glext::glGetProgramiv(program, GL_PROGRAM_SEPARABLE, &separable);
  EXPECT_EQ(separable, GL_TRUE);
  // A parameter the driver does not know is its error, not a crash.
  glext::glProgramParameteriEXT(program, GL_TEXTURE_2D, 1);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_ENUM));
  glext::glDeleteShader(shader);
  glext::glDeleteProgram(program);
}

}  // namespace

}  // namespace quorel
