/*
 * Finds which texture types the driver can render to: each type from 1 to 15 gets a 4 x 4 texture
 * that is made the target, cleared to 0.5 and read back, and any error or mismatch is kept as the
 * reason the type is unsupported.
 */
#include "quorel/gpu_survey.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "quorel/gpu_readback.h"
#include "quorel/gpu_util.h"
#include "quorel/texture.h"

namespace quorel {

namespace {

constexpr float kProbeValue = 0.5f;  // exact in every format, normalised ones included
constexpr float kTolerance = 1.0f / 255.0f;

std::string tryTextureType(int32_t type) {
  try {
    Texture texture(type, 4, 4);
    getGPU()->setTarget(&texture);
    glClearColor(kProbeValue, kProbeValue, kProbeValue, kProbeValue);
    glClear(GL_COLOR_BUFFER_BIT);
    QUOREL_GL_CHECK();
    const std::vector<float> texels = readTexture(texture);
    const bool cleared =
        std::all_of(texels.begin(), texels.end(), [](float v) { return std::fabs(v - kProbeValue) <= kTolerance; });
    return cleared ? std::string() : "the cleared texture reads back other values";
  } catch (const char* message) {
    // Trailing newlines, such as the one glCheckError's message ends with, are cut so the reason
    // fits on one line.
    std::string text = message;
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  }
}

const char* glString(GLenum name) {
  const auto* text = reinterpret_cast<const char*>(glGetString(name));
  return text != nullptr ? text : "?";
}

}  // namespace

std::vector<TextureTypeSupport> surveyTextureTypes() {
  std::vector<TextureTypeSupport> support;
  for (int32_t type = 1; type <= 15; ++type) {
    std::string error = tryTextureType(type);
    // Errors left by a failed type are drained so the next type starts with none pending.
    while (glGetError() != GL_NO_ERROR) {
    }
    support.push_back({type, error.empty(), std::move(error)});
  }
  // Restores the window framebuffer and a black clear colour after the last probe.
  getGPU()->unsetTarget();
  glClearColor(0, 0, 0, 0);
  return support;
}

std::string describeDriver() {
  GLint max3DTextureSize = 0;
  glGetIntegerv(GL_MAX_3D_TEXTURE_SIZE, &max3DTextureSize);
  return std::string("OpenGL ") + glString(GL_VERSION) + ", " + glString(GL_RENDERER) + ", 3D texture limit " +
         std::to_string(max3DTextureSize);
}

}  // namespace quorel
