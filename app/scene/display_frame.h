#pragma once
// One frame of the window: clear, the scene, a reset of the GL state, the
// widget pass on top, the buffer swap.

#include <functional>

namespace quorel {

struct FrameSteps {
  std::function<void()> drawScene;
  std::function<void()> drawUI;
  std::function<void()> swapBuffers;
};

// Returns false and draws nothing when width or height is 0 (a minimised
// window: the frame does not count as displayed). Otherwise draws to the
// window at width x height and returns true. A C-string error of the scene
// or of the widget pass is reported on diag() as "\n catch \n" and the
// message, and the frame goes on, so that the widgets are still drawn and
// the buffers still swapped. Errors of the swap itself propagate.
bool displayFrame(int width, int height, const FrameSteps& steps);

// The fixed-function state the widget pass expects after the scene: all
// colour channels written; no blending, culling, lighting, automatic
// normals, normalisation, alpha or depth test, colour material; no texture
// target enabled on any unit, modulate, unit 0 active.
void resetStateAfterScene();

}  // namespace quorel
