#pragma once
// Shared set-up of the GL tests: one handle registry and one GpuContext on
// a GLUT window for the whole process. Tests skip when no X display exists
// (run them under xvfb-run; ctest's "gl" label).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quorel/gpu_util.h"

namespace quorel {

class GlTest : public ::testing::Test {
 protected:
  // Makes the registry and, when missing, the context; leaves drawing to the
  // window with the render-to-texture state set.
  void SetUp() override;
};

class Texture;

// Fills `texture` (a one-channel float texture) with `values`, bottom row
// first.
void uploadFloats(const Texture& texture, const std::vector<float>& values);

// The next number the handle registry hands out (taken and given back).
int nextHandleNumber();

// Resizes the test window (the context's GLUT window) to width x height.
void resizeTestWindow(int width, int height);

}  // namespace quorel
