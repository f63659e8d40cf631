/*
 * Tests Texture allocation, destruction and read-back against the real driver, and checks the
 * format survey. For each type code it compares the Texture fields and the driver's own level and
 * texture parameters with gpuTextureFormat, renders a clear into the texture and reads it back.
 * Failure tests check the thrown message and, through nextHandleNumber, that no handle number
 * stays taken. Formats in the GL_NV_float_buffer family are skipped or expected to fail, depending
 * on the driver's extension string.
 */
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "support/temp_dir.h"
#include "support/thrown.h"
#include "gl_fixture.h"
#include "quorel/gpu_readback.h"
#include "quorel/gpu_survey.h"
#include "quorel/handles.h"
#include "quorel/png_writer.h"
#include "quorel/texture.h"

namespace quorel {

namespace {

using GpuTextureTest = GlTest;

std::string readWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // The empty braces build the end-of-stream iterator, so the whole file is read byte for byte.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

GLint max3DTextureSize() {
  GLint size = 0;
  glGetIntegerv(GL_MAX_3D_TEXTURE_SIZE, &size);
  return size;
}

bool driverHas(const char* extension) {
  const std::string all = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  // Padding both the list and the name with spaces matches whole names only; without it, GL_X
  // would also match inside GL_X_extra.
  return (" " + all + " ").find(std::string(" ") + extension + " ") != std::string::npos;
}

GLint levelParameter(const Texture& texture, GLenum name) {
  // Binds on unit 0 first, because the glGet calls read whichever texture is bound to the target.
  getGPU()->bindSource(0, &texture);
  GLint value = 0;
  glGetTexLevelParameteriv(texture.target, 0, name, &value);
  return value;
}

GLint textureParameter(const Texture& texture, GLenum name) {
  getGPU()->bindSource(0, &texture);
  GLint value = 0;
  glGetTexParameteriv(texture.target, name, &value);
  return value;
}

// Every type with a GPU class whose format this driver accepts is made for
// real: fields from the format table, storage of that size and format, the
// GL name in the handle record, and a render target that takes a clear.
TEST_F(GpuTextureTest, EachSupportedClassAllocatesWithItsFormat) {
  for (int32_t type = 1; type <= 15; ++type) {
    const std::optional<GpuTextureFormat> expected = gpuTextureFormat(type, max3DTextureSize());
    // gpuTextureFormat gives nothing for codes without a GPU class, such as 11, and those codes
    // are skipped.
    if (!expected) continue;
    if (expected->internalFormat == GL_FLOAT_R16_NV || expected->internalFormat == GL_FLOAT_R32_NV ||
        expected->internalFormat == GL_FLOAT_RGBA32_NV) {
      // The NV float formats are tested here only where the driver lists the extension.
      if (!driverHas("GL_NV_float_buffer")) continue;  // covered by the next test
    }
    SCOPED_TRACE(type);
    // 6 x 3 is not square, so a width and height swapped anywhere would show.
    Texture texture(type, 6, 3);
    EXPECT_EQ(texture.type, type);
    EXPECT_EQ(texture.target, static_cast<GLenum>(GL_TEXTURE_RECTANGLE_ARB));
    EXPECT_EQ(texture.format, expected->format);
    EXPECT_EQ(texture.internalFormat, expected->internalFormat);
    EXPECT_EQ(texture.filter, expected->filter);
    EXPECT_EQ(texture.channels(), expected->channels);
    // The handle record holds the GL name as its value and no data pointer.
    EXPECT_EQ(Handle::get(texture.handle).value, static_cast<int32_t>(texture.name()));
    EXPECT_EQ(Handle::get(texture.handle).data, nullptr);
    EXPECT_TRUE(glIsTexture(texture.name()));
    EXPECT_EQ(levelParameter(texture, GL_TEXTURE_WIDTH), 6);
    EXPECT_EQ(levelParameter(texture, GL_TEXTURE_HEIGHT), 3);
    EXPECT_EQ(levelParameter(texture, GL_TEXTURE_INTERNAL_FORMAT), static_cast<GLint>(expected->internalFormat));
    EXPECT_EQ(textureParameter(texture, GL_TEXTURE_MIN_FILTER), static_cast<GLint>(expected->filter));
    EXPECT_EQ(textureParameter(texture, GL_TEXTURE_MAG_FILTER), static_cast<GLint>(expected->filter));
    EXPECT_EQ(textureParameter(texture, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);

    getGPU()->setTarget(&texture);
    glClearColor(0.25f, 0.25f, 0.25f, 0.25f);
    glClear(GL_COLOR_BUFFER_BIT);
    const std::vector<float> texels = readTexture(texture);
    ASSERT_EQ(texels.size(), static_cast<std::size_t>(6 * 3 * expected->channels));
    // The clear of 0.25 must read back in every channel to within one 8-bit step (1/255), which
    // allows for the fixed-point formats.
    for (const float value : texels) EXPECT_NEAR(value, 0.25f, 1.0f / 255);
    // Restores the window target so the next code starts from the same state.
    getGPU()->unsetTarget();
  }
}

TEST_F(GpuTextureTest, AFormatTheDriverRejectsRaisesAndKeepsNothing) {
  // Only drivers without the NV extension refuse Texture1x16's format, so elsewhere there is
  // nothing to check.
  if (driverHas("GL_NV_float_buffer")) GTEST_SKIP() << "this driver takes the NV float formats";
  const int before = nextHandleNumber();
  const std::string message = thrown([] { Texture1x16 texture(4, 4); });
  EXPECT_TRUE(message.starts_with("glError in file ")) << message;
  // An unchanged next number after the throw means the handle taken for the texture was given
  // back.
  EXPECT_EQ(nextHandleNumber(), before);
}

TEST_F(GpuTextureTest, RefusedTypesAndSizesRaise) {
  const int before = nextHandleNumber();
  EXPECT_EQ(thrown([] { Texture texture(11, 4, 4); }), "Texture: no GPU class for type 11");
  EXPECT_EQ(thrown([] { Texture texture(0, 4, 4); }), "Texture: no GPU class for type 0");
  EXPECT_EQ(thrown([] { Texture texture(kTexF1x32, 0, 4); }), "Texture: bad size 0 x 4");
  EXPECT_EQ(thrown([] { Texture texture(kTexF1x32, 4, -2); }), "Texture: bad size 4 x -2");
  // Beyond the driver's limit GL refuses the storage; the report names the
  // GL error where the texture asked for it.
  const std::string refused = thrown([] { Texture texture(kTexF1x32, 1 << 20, 4); });
  // 1 << 20 = 1048576 texels wide passes the size check, so the refusal comes from GL and is
  // reported with the file and the GL error name.
  EXPECT_TRUE(refused.starts_with("glError in file ") && refused.find("texture.cpp @ line ") != std::string::npos &&
              refused.ends_with(": GL_INVALID_VALUE\n"))
      << refused;
  // None of the refused constructions keeps a handle number.
  EXPECT_EQ(nextHandleNumber(), before);
}

TEST_F(GpuTextureTest, DestructionDeletesTheGlNameAndFreesTheHandle) {
  const int before = nextHandleNumber();
  GLuint name = 0;
  {
    Texture1x32n texture(4, 4);
    // The texture takes the very number nextHandleNumber reported.
    EXPECT_EQ(texture.handle, before);
    EXPECT_EQ(texture.filter, static_cast<GLenum>(GL_NEAREST));
    name = texture.name();
    EXPECT_TRUE(glIsTexture(name));
  }
  // Leaving the scope deleted the GL name and freed the handle number.
  EXPECT_FALSE(glIsTexture(name));
  EXPECT_EQ(nextHandleNumber(), before);
}

TEST_F(GpuTextureTest, UploadedTexelsReadBackUnchanged) {
  Texture4x32 texture(3, 2);
  std::vector<float> texels(3 * 2 * 4);
  // i x 1.5 - 7 runs from -7 through -5.5 up to 27.5 at i = 23, so any clamping or rounding on the
  // way would show.
  for (std::size_t i = 0; i < texels.size(); ++i) texels[i] = static_cast<float>(i) * 1.5f - 7.0f;
  uploadFloats(texture, texels);
  EXPECT_EQ(readTexture(texture), texels);
}

}  // namespace

namespace {

TEST_F(GpuTextureTest, ReadBackPicturesAreSavedUpright) {
  const TempDir temp;
  const std::string path = temp.file("readback.png");
  Texture texture(kTexF1x32, 3, 2);
  // Bottom row (y = 0) dark, top row bright; values outside [0, 1] clamp.
  uploadFloats(texture, {0.0f, 0.5f, -3.0f, 1.0f, 0.25f, 7.0f});
  const std::vector<float> texels = readTexture(texture);
  saveFloatImagePng(path, 3, 2, 1, texels, 0.0f, 1.0f);
  // Expected bytes, top row first: the top row 1, 0.25, 7 becomes 255, 64, 255 (0.25 x 255 = 63.75
  // gives 64), and the bottom row 0, 0.5, -3 becomes 0, 128, 0, so an image not turned upright
  // would differ.
  const std::vector<uint8_t> topDown{255, 64, 255, 0, 128, 0};
  EXPECT_EQ(readWholeFile(path), [&] {
    // The expected file comes from encodePng on the same bytes, so the comparison is byte for
    // byte.
    const std::vector<uint8_t> png = encodePng(3, 2, 1, topDown);
    return std::string(png.begin(), png.end());
  }());

  Texture4x32 colour(3, 2);
  getGPU()->setTarget(&colour);
  glClearColor(0.5f, 0.25f, 1.0f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  const std::vector<uint8_t> pixels = readFramebufferRgb(3, 2);
  ASSERT_EQ(pixels.size(), 18u);
  for (std::size_t i = 0; i < pixels.size(); i += 3) {
    // The clear 0.5, 0.25, 1.0 reads as 128, 64, 255; only RGB is read, 3 bytes a pixel, 3 x 2 x 3
    // = 18 in all.
    EXPECT_EQ(std::vector<uint8_t>(pixels.begin() + i, pixels.begin() + i + 3), (std::vector<uint8_t>{128, 64, 255}));
  }
  // 5 bytes cannot hold 3 x 2 x 3 = 18, so the call raises with the dimensions.
  EXPECT_EQ(thrown([] { saveBottomUpPng("unused.png", 3, 2, 3, std::vector<uint8_t>(5)); }), "bad image 3 x 2 x 3");
}

}  // namespace

namespace {

TEST_F(GpuTextureTest, SurveyMatchesWhatTheDriverTakes) {
  const std::vector<TextureTypeSupport> survey = surveyTextureTypes();
  // One entry for each code from 1 to 15, including the codes without a GPU class.
  ASSERT_EQ(survey.size(), 15u);
  for (const TextureTypeSupport& support : survey) {
    SCOPED_TRACE(support.type);
    const std::optional<GpuTextureFormat> format = gpuTextureFormat(support.type, max3DTextureSize());
    const bool nvFormat =
        format && (format->internalFormat == GL_FLOAT_R16_NV || format->internalFormat == GL_FLOAT_R32_NV ||
                   format->internalFormat == GL_FLOAT_RGBA32_NV);
    const bool expected = format.has_value() && (!nvFormat || driverHas("GL_NV_float_buffer"));
    // A code renders exactly when it has a GPU class that this driver accepts; every failure
    // carries its error text.
    EXPECT_EQ(support.renders, expected) << support.error;
    EXPECT_EQ(support.error.empty(), expected);
  }
  // Index 10 is type 11, which has no GPU class.
  EXPECT_EQ(survey[10].error, "Texture: no GPU class for type 11");
  // The survey leaves no target and no pending GL error behind.
  EXPECT_EQ(getGPU()->target(), nullptr);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  EXPECT_TRUE(describeDriver().starts_with("OpenGL ")) << describeDriver();
}

}  // namespace

}  // namespace quorel
