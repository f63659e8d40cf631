#pragma once
// What this driver can do with each texture type: for a person checking a
// machine (quorel-tool gpu) and for tests that run what the driver supports.

#include <cstdint>
#include <string>
#include <vector>

namespace quorel {

struct TextureTypeSupport {
  int32_t type;       // TextureType code 1..15
  bool renders;       // a texture was made, cleared as render target and read back
  std::string error;  // why not, when it does not
};

// Tries a small texture of every type 1..15 as render target. Needs the GPU
// context; leaves drawing to the window and no GL error pending.
std::vector<TextureTypeSupport> surveyTextureTypes();

// "OpenGL <version>, <renderer>, 3D texture limit <n>".
std::string describeDriver();

}  // namespace quorel
