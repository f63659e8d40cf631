/*
 * Maps texture type codes to formats: gpuTextureFormat gives the OpenGL pixel format, internal
 * format, filter and channel count, choosing ARB or NV 32-bit float formats by the 3D texture
 * limit, and cpuTextureFormat gives the element type and channels of the CPU copy. Types neither
 * lists give nullopt.
 */
#include <GL/gl.h>

#include "quorel/texture.h"
#include "quorel/type_codes.h"

namespace quorel {

namespace {

// Cards above this 3D-texture limit take the ARB float formats; older ones
// only render to the NV float formats.
constexpr int32_t kArbFloatMin3DTextureSize = 513;

constexpr GpuTextureFormat kLuminance32F{GL_LUMINANCE, GL_LUMINANCE32F_ARB, GL_LINEAR, 1};
constexpr GpuTextureFormat kRed32NV{GL_RED, GL_FLOAT_R32_NV, GL_NEAREST, 1};
constexpr GpuTextureFormat kRgba32F{GL_RGBA, GL_RGBA32F_ARB, GL_LINEAR, 4};
constexpr GpuTextureFormat kRgba32NV{GL_RGBA, GL_FLOAT_RGBA32_NV, GL_NEAREST, 4};

// Keeps the format but samples without interpolation, for the 32-bit types that take nearest
// filtering.
constexpr GpuTextureFormat nearest(GpuTextureFormat format) {
  format.filter = GL_NEAREST;
  return format;
}

}  // namespace

std::optional<GpuTextureFormat> gpuTextureFormat(int32_t type, int32_t max3DTextureSize) {
  // For example a limit of 512 picks the NV formats, and 513 or more the ARB ones.
  const bool arbFloat = max3DTextureSize >= kArbFloatMin3DTextureSize;
  switch (type) {
    // The 16-bit single-channel float type has only an NV format, taken whatever the limit.
    case kTexF1x16: return GpuTextureFormat{GL_RED, GL_FLOAT_R16_NV, GL_LINEAR, 1};
    case kTexF1x32: return arbFloat ? kLuminance32F : kRed32NV;
    case kTexF1x32n: return nearest(arbFloat ? kLuminance32F : kRed32NV);
    case kTexF4x16: return GpuTextureFormat{GL_RGBA, GL_RGBA16F_ARB, GL_LINEAR, 4};
    case kTexF4x16n: return GpuTextureFormat{GL_RGBA, GL_RGBA16F_ARB, GL_NEAREST, 4};
    case kTexF4x32: return arbFloat ? kRgba32F : kRgba32NV;
    case kTexF4x32n: return nearest(arbFloat ? kRgba32F : kRgba32NV);
    case kTexU1x16: return GpuTextureFormat{GL_LUMINANCE, GL_LUMINANCE16, GL_LINEAR, 1};
    case kTexU1x16n: return GpuTextureFormat{GL_LUMINANCE, GL_LUMINANCE16, GL_NEAREST, 1};
    case kTexU1x8: return GpuTextureFormat{GL_LUMINANCE, GL_LUMINANCE8, GL_LINEAR, 1};
    case kTexF2x16: return GpuTextureFormat{GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA16F_ARB, GL_LINEAR, 2};
    case kTexU2x8: return GpuTextureFormat{GL_LUMINANCE_ALPHA, GL_LUMINANCE8_ALPHA8, GL_LINEAR, 2};
    case kTexU2x16: return GpuTextureFormat{GL_LUMINANCE_ALPHA, GL_LUMINANCE16_ALPHA16, GL_LINEAR, 2};
    case kTexF2x32: return GpuTextureFormat{GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA32F_ARB, GL_LINEAR, 2};
    default: return std::nullopt;
  }
}

// Has no entry for the two-channel types, so CTexture raises for them while Texture accepts them.
std::optional<CpuTextureFormat> cpuTextureFormat(int32_t type) {
  switch (type) {
    case kTexF1x16: return CpuTextureFormat{tHalf, 1};
    case kTexF1x32:
    case kTexF1x32n: return CpuTextureFormat{tFloat, 1};
    case kTexF4x16:
    case kTexF4x16n: return CpuTextureFormat{tHalf, 4};
    case kTexF4x32:
    case kTexF4x32n: return CpuTextureFormat{tFloat, 4};
    case kTexU1x16:
    case kTexU1x16n: return CpuTextureFormat{tUshort, 1};
    case kTexU1x8: return CpuTextureFormat{tUchar, 1};
    default: return std::nullopt;
  }
}

}  // namespace quorel
