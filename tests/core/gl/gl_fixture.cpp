/*
 * Brings every GL test to one starting state and gives tests small helpers that act on it. SetUp
 * shares one handle table, skips when there is no X display, and makes the GPU context on a GLUT
 * window only on first use. It then drops any target and resets GPGPU state, so the helpers below
 * assume SetUp has run.
 */
#include "gl_fixture.h"

#include <cstdlib>

#include "quorel/gl_entry.h"
#include "quorel/glut_window.h"
#include "quorel/handles.h"
#include "quorel/texture.h"

namespace quorel {

void GlTest::SetUp() {
  // Static, so each test's SetUp installs the same table.
  static HandleTable table;
  set_handles(&table);
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') GTEST_SKIP() << "no X display: run the GL tests under xvfb-run";
  try {
    if (getGPU() == nullptr) initGPU(std::make_unique<GlutWindow>());
  } catch (const char* message) {
    GTEST_FAIL() << message;
  }
  getGPU()->unsetTarget();
  resetGPGPUState();
}

void uploadFloats(const Texture& texture, const std::vector<float>& values) {
  ASSERT_EQ(values.size(), static_cast<std::size_t>(texture.width * texture.height * texture.channels()));
  getGPU()->bindSource(0, &texture);
  glTexSubImage2D(texture.target, 0, 0, 0, texture.width, texture.height, texture.format, GL_FLOAT, values.data());
  QUOREL_GL_CHECK();
}

int nextHandleNumber() {
  const int number = Handle::alloc();
  // Given straight back, so asking leaves the registry as it was.
  Handle::free(number);
  return number;
}

void resizeTestWindow(int width, int height) {
  auto* window = dynamic_cast<GlutWindow*>(getGPU()->window());
  ASSERT_NE(window, nullptr);
  try {
    window->resize(width, height);
  } catch (const char* message) {
    FAIL() << message;
  }
}

}  // namespace quorel
