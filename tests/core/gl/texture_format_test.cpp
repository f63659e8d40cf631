/*
 * Checks table lookups and the entry-point loader without the GL fixture: the GPU texture format
 * per type code for small and large cards, the CPU element type and channel count per code, GL
 * error names, and the loader's failure. The GPU table takes the card's GL_MAX_3D_TEXTURE_SIZE as
 * an argument, so both cards are checked on any machine. Plain TEST cases run without SetUp, and
 * so without a window or context.
 */
#include <GL/gl.h>
#include <gtest/gtest.h>

#include "quorel/gl_entry.h"
#include "quorel/gpu_util.h"
#include "quorel/texture.h"
#include "quorel/type_codes.h"

namespace quorel {

namespace {

// One code's expected format on each side of the 512 limit on GL_MAX_3D_TEXTURE_SIZE.
struct GpuRow {
  int32_t type;
  GpuTextureFormat small;  // GL_MAX_3D_TEXTURE_SIZE <= 512
  GpuTextureFormat large;  // GL_MAX_3D_TEXTURE_SIZE > 512
};

// Rows whose format does not depend on the card have small == large.
const GpuRow kGpuRows[] = {
    {1, {GL_RED, GL_FLOAT_R16_NV, GL_LINEAR, 1}, {GL_RED, GL_FLOAT_R16_NV, GL_LINEAR, 1}},
    {2, {GL_RED, GL_FLOAT_R32_NV, GL_NEAREST, 1}, {GL_LUMINANCE, GL_LUMINANCE32F_ARB, GL_LINEAR, 1}},
    {3, {GL_RED, GL_FLOAT_R32_NV, GL_NEAREST, 1}, {GL_LUMINANCE, GL_LUMINANCE32F_ARB, GL_NEAREST, 1}},
    {4, {GL_RGBA, GL_RGBA16F_ARB, GL_LINEAR, 4}, {GL_RGBA, GL_RGBA16F_ARB, GL_LINEAR, 4}},
    {5, {GL_RGBA, GL_RGBA16F_ARB, GL_NEAREST, 4}, {GL_RGBA, GL_RGBA16F_ARB, GL_NEAREST, 4}},
    {6, {GL_RGBA, GL_FLOAT_RGBA32_NV, GL_NEAREST, 4}, {GL_RGBA, GL_RGBA32F_ARB, GL_LINEAR, 4}},
    {7, {GL_RGBA, GL_FLOAT_RGBA32_NV, GL_NEAREST, 4}, {GL_RGBA, GL_RGBA32F_ARB, GL_NEAREST, 4}},
    {8, {GL_LUMINANCE, GL_LUMINANCE16, GL_LINEAR, 1}, {GL_LUMINANCE, GL_LUMINANCE16, GL_LINEAR, 1}},
    {9, {GL_LUMINANCE, GL_LUMINANCE16, GL_NEAREST, 1}, {GL_LUMINANCE, GL_LUMINANCE16, GL_NEAREST, 1}},
    {10, {GL_LUMINANCE, GL_LUMINANCE8, GL_LINEAR, 1}, {GL_LUMINANCE, GL_LUMINANCE8, GL_LINEAR, 1}},
    {12,
     {GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA16F_ARB, GL_LINEAR, 2},
     {GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA16F_ARB, GL_LINEAR, 2}},
    {13,
     {GL_LUMINANCE_ALPHA, GL_LUMINANCE8_ALPHA8, GL_LINEAR, 2},
     {GL_LUMINANCE_ALPHA, GL_LUMINANCE8_ALPHA8, GL_LINEAR, 2}},
    {14,
     {GL_LUMINANCE_ALPHA, GL_LUMINANCE16_ALPHA16, GL_LINEAR, 2},
     {GL_LUMINANCE_ALPHA, GL_LUMINANCE16_ALPHA16, GL_LINEAR, 2}},
    {15,
     {GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA32F_ARB, GL_LINEAR, 2},
     {GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA32F_ARB, GL_LINEAR, 2}},
};

// Each row is checked at 0, on both sides of the boundary and at 2048.
TEST(GpuTextureFormat, BothCardTablesRowByRow) {
  for (const GpuRow& row : kGpuRows) {
    SCOPED_TRACE(row.type);
    // 512 is still the small table; 513 the first large one.
    EXPECT_EQ(gpuTextureFormat(row.type, 0), row.small);
    EXPECT_EQ(gpuTextureFormat(row.type, 512), row.small);
    // One past the limit already picks the large format, e.g. code 2 turns from GL_FLOAT_R32_NV to
    // GL_LUMINANCE32F_ARB.
    EXPECT_EQ(gpuTextureFormat(row.type, 513), row.large);
    EXPECT_EQ(gpuTextureFormat(row.type, 2048), row.large);
  }
}

TEST(GpuTextureFormat, CodesWithoutGpuClass) {
  // 11 is the gap in kGpuRows; 0, 16 and the far codes lie outside the table on any card.
  for (const int32_t type : {0, 11, 16, -1, 1000}) {
    EXPECT_FALSE(gpuTextureFormat(type, 2048).has_value()) << type;
  }
}

TEST(CpuTextureFormat, ElementTypeAndChannelsPerCode) {
  const struct {
    int32_t type;
    CpuTextureFormat format;
  } rows[] = {{1, {tHalf, 1}},  {2, {tFloat, 1}}, {3, {tFloat, 1}},  {4, {tHalf, 4}},   {5, {tHalf, 4}},
              {6, {tFloat, 4}}, {7, {tFloat, 4}}, {8, {tUshort, 1}}, {9, {tUshort, 1}}, {10, {tUchar, 1}}};
  for (const auto& row : rows) EXPECT_EQ(cpuTextureFormat(row.type), row.format) << row.type;
  // Only codes 1 to 10 have a CPU format; the two-channel codes 12 to 15 have none, though they
  // have a GPU class.
  for (const int32_t type : {0, 11, 12, 13, 14, 15, 16}) EXPECT_FALSE(cpuTextureFormat(type).has_value()) << type;
}

TEST(GlErrorName, Table) {
  const struct {
    GLenum code;
    const char* name;
  } rows[] = {{0, "NO_ERROR"},
              {1280, "GL_INVALID_ENUM"},
              {1281, "GL_INVALID_VALUE"},
              {1282, "GL_INVALID_OPERATION"},
              {1283, "GL_STACK_OVERFLOW"},
              {1284, "GL_STACK_UNDERFLOW"},
              {1285, "GL_OUT_OF_MEMORY"},
              {1286, "GL_INVALID_FRAMEBUFFER_OPERATION_EXT"},
              {32817, "GL_TABLE_TOO_LARGE"},
              {1287, "UNKNOW ERROR"},
              {1, "UNKNOW ERROR"},
              {0xFFFFFFFFu, "UNKNOW ERROR"}};
  // EXPECT_STREQ compares the text, because glErrorName returns a C string.
  for (const auto& row : rows) EXPECT_STREQ(glErrorName(row.code), row.name) << row.code;
}

TEST(GlEntryPoint, AMissingEntryPointRaisesInsteadOfCallingNull) {
  const auto none = [](const char*) -> void* { return nullptr; };
  try {
    // A lookup that returns nullptr makes requireEntryPoint throw a C string naming the entry
    // point, rather than hand back a null pointer.
    glext::requireEntryPoint("glCreateShaderObjectARB", none);
    FAIL() << "nothing thrown";
  } catch (const char* message) {
    EXPECT_STREQ(message, "OpenGL entry point \"glCreateShaderObjectARB\" is missing");
  }
  // Static, so its address stays valid and a captureless lambda can return it.
  static int marker = 0;
  const auto found = [](const char*) -> void* { return &marker; };
  // When the lookup finds the symbol, its pointer is returned unchanged.
  EXPECT_EQ(glext::requireEntryPoint("glUseProgram", found), &marker);
}

}  // namespace

}  // namespace quorel
